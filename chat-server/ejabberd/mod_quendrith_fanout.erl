%% A room's broadcast spread over several processes of its node. A room is one process, and
%% routing a message to each occupant (a session lookup and a send each) runs in it, so with
%% every player in every room that one process limits the whole chat however many nodes there
%% are. ejabberd hands a room's broadcast in one message to the process registered as the
%% server's multicast route, when there is one; the dispatcher here passes each occupant on to
%% one of `workers` processes, always the same one for the same occupant, so that each still
%% hears a room in order. Only processes of the room's own node: what they send to a session
%% elsewhere leaves by the same link between the two nodes as the room's own stanzas, after
%% them. With no dispatcher (workers: 0, or one that stopped) the rooms route as before.
-module(mod_quendrith_fanout).
-behaviour(gen_mod).

-export([start/2, stop/1, reload/3, depends/2, mod_options/1, mod_opt_type/1, mod_doc/0]).
-export([dispatcher/2, worker/0]).

-include("logger.hrl").
-include("xmpp.hrl").

start(Host, Opts) ->
    case gen_mod:get_opt(workers, Opts) of
        0 -> ok;
        Workers ->
            Dispatcher = spawn(?MODULE, dispatcher, [Host, Workers]),
            register(name(Host), Dispatcher),
            ok
    end.

stop(Host) ->
    case whereis(name(Host)) of
        undefined -> ok;
        Dispatcher -> Dispatcher ! stop, ok
    end.

reload(_Host, _NewOpts, _OldOpts) -> ok.

depends(_Host, _Opts) -> [].

mod_opt_type(workers) -> econf:non_neg_int().

mod_options(_Host) -> [{workers, 4}].

mod_doc() -> #{desc => <<"A room's broadcast spread over processes of its node.">>}.

name(Host) -> binary_to_atom(<<"mod_quendrith_fanout_", Host/binary>>, utf8).

%% Workers are linked: if one ends, so does the dispatcher, and its route with it.
dispatcher(Host, Count) ->
    Workers = list_to_tuple([spawn_link(?MODULE, worker, []) || _ <- lists:seq(1, Count)]),
    ejabberd_router_multicast:register_route(Host),
    ?INFO_MSG("A room's broadcast goes over ~B processes on this node", [Count]),
    dispatch(Host, Workers).

dispatch(Host, Workers) ->
    receive
        {route_trusted, Destinations, Packet} ->
            Shares = lists:foldl(
                       fun(To, Acc) ->
                               I = erlang:phash2(jid:tolower(To), tuple_size(Workers)) + 1,
                               maps:update_with(I, fun(L) -> [To | L] end, [To], Acc)
                       end, #{}, Destinations),
            maps:foreach(fun(I, Share) -> element(I, Workers) ! {fan_out, Share, Packet} end,
                         Shares),
            dispatch(Host, Workers);
        stop ->
            ejabberd_router_multicast:unregister_route(Host),
            exit(shutdown);
        _ ->
            dispatch(Host, Workers)
    end.

worker() ->
    receive
        {fan_out, Destinations, Packet} ->
            lists:foreach(fun(To) -> ejabberd_router:route(xmpp:set_to(Packet, To)) end,
                          Destinations)
    end,
    worker().
