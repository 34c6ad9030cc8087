%% A room's broadcast spread over several processes of its node. A room is one process, and
%% routing a message to each occupant (a session lookup and a send each) runs in it, so with
%% every player in every room that one process limits the whole chat however many nodes there
%% are. ejabberd hands a room's broadcast in one message to the process registered as the
%% server's multicast route, when there is one; the dispatcher here passes each occupant on to
%% one of `workers` processes, always the same one for the same occupant, so that each still
%% hears a room in order. Only processes of the room's own node: what they send to a session
%% elsewhere leaves by the same link between the two nodes as the room's own stanzas, after
%% them. With no dispatcher (workers: 0, one that stopped, or one fallen behind) the rooms route
%% as before.
-module(mod_quendrith_fanout).
-behaviour(gen_mod).

-export([start/2, stop/1, reload/3, depends/2, mod_options/1, mod_opt_type/1, mod_doc/0]).
-export([dispatcher/2, worker/0]).

-include("logger.hrl").
-include("xmpp.hrl").

%% Broadcasts queued at the dispatcher and its workers beyond which the rooms route their own.
-define(MAX_BACKLOG, 64).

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
    dispatch(Host, Workers, true).

dispatch(Host, Workers, Routing) ->
    receive
        {route_trusted, Destinations, Packet} ->
            Shares = lists:foldl(
                       fun(To, Acc) ->
                               I = erlang:phash2(jid:tolower(To), tuple_size(Workers)) + 1,
                               maps:update_with(I, fun(L) -> [To | L] end, [To], Acc)
                       end, #{}, Destinations),
            maps:foreach(fun(I, Share) -> element(I, Workers) ! {fan_out, Share, Packet} end,
                         Shares),
            dispatch(Host, Workers, keep_routing(Host, Workers, Routing));
        stop ->
            ejabberd_router_multicast:unregister_route(Host),
            exit(shutdown);
        _ ->
            dispatch(Host, Workers, Routing)
    after 100 ->
            dispatch(Host, Workers, keep_routing(Host, Workers, Routing))
    end.

%% More than the workers keep up with: the rooms route their broadcasts themselves again until
%% this has drained. A room's queue holds one stanza a message; these hold a copy of every
%% occupant's address, which under a crowd grew by gigabytes. Occupants may hear a message the
%% room sent itself before one still queued here.
keep_routing(Host, Workers, true) ->
    case backlog(Workers) > ?MAX_BACKLOG of
        true ->
            ejabberd_router_multicast:unregister_route(Host),
            ?WARNING_MSG("Rooms' broadcasts fall behind; the rooms route them themselves", []),
            false;
        false ->
            true
    end;
keep_routing(Host, Workers, false) ->
    case backlog(Workers) of
        0 ->
            ejabberd_router_multicast:register_route(Host),
            ?INFO_MSG("Rooms' broadcasts go over this node's processes again", []),
            true;
        _ ->
            false
    end.

%% Broadcasts waiting here and at the workers.
backlog(Workers) ->
    lists:sum([Len || P <- [self() | tuple_to_list(Workers)],
                      {message_queue_len, Len} <- [erlang:process_info(P, message_queue_len)]]).

worker() ->
    receive
        {fan_out, Destinations, Packet} ->
            lists:foreach(fun(To) -> ejabberd_router:route(xmpp:set_to(Packet, To)) end,
                          Destinations)
    end,
    worker().
