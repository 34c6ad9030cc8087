%% The game's chat rules for ejabberd, the same as the Prosody modules': a login needs a token
%% of the game server for its user (the JWT login checks the signature and the expiry; this
%% module the user, the nickname and kicks), only the configured rooms exist, an occupant uses
%% only its token's nickname, and messages are one line, limited in length and in rate per
%% sender; a private message may only carry the test payload to oneself, and players never
%% message each other directly. The game server's own user may mute a player and end a
%% player's sessions.
%%
%% Every check runs in the sender's own session process (user_send_packet), so the rules hold
%% whichever node a room lives on. One session per user (max_user_sessions: 1) makes the
%% session's rate bucket the user's.
-module(mod_quendrith_rooms).
-behaviour(gen_mod).

-export([start/2, stop/1, reload/3, depends/2, mod_options/1, mod_opt_type/1, mod_doc/0]).
-export([check_decoded_jwt/5, c2s_session_opened/1, user_send_packet/1,
         user_receive_packet/1, c2s_handle_info/2]).

-include("logger.hrl").
-include("xmpp.hrl").

-define(DATA_NS, <<"urn:quendrith:chat:data">>).
-define(ADMIN_NS, <<"urn:quendrith:chat:admin">>).
-define(OPERATOR_NICK, <<"系统"/utf8>>).

%% Mutes and kicks, shared by every node of the cluster.
-record(quendrith_chat_user, {user :: {binary(), binary()}, muted_until = 0 :: integer(),
                              kicked_at = 0 :: integer()}).

%%% gen_mod

start(Host, _Opts) ->
    ejabberd_mnesia:create(?MODULE, quendrith_chat_user,
                           [{ram_copies, [node()]},
                            {attributes, record_info(fields, quendrith_chat_user)}]),
    ejabberd_hooks:add(check_decoded_jwt, Host, ?MODULE, check_decoded_jwt, 50),
    ejabberd_hooks:add(c2s_session_opened, Host, ?MODULE, c2s_session_opened, 50),
    ejabberd_hooks:add(user_send_packet, Host, ?MODULE, user_send_packet, 10),
    ejabberd_hooks:add(user_receive_packet, Host, ?MODULE, user_receive_packet, 10),
    ejabberd_hooks:add(c2s_handle_info, Host, ?MODULE, c2s_handle_info, 10),
    make_rooms(Host),
    ok.

stop(Host) ->
    ejabberd_hooks:delete(check_decoded_jwt, Host, ?MODULE, check_decoded_jwt, 50),
    ejabberd_hooks:delete(c2s_session_opened, Host, ?MODULE, c2s_session_opened, 50),
    ejabberd_hooks:delete(user_send_packet, Host, ?MODULE, user_send_packet, 10),
    ejabberd_hooks:delete(user_receive_packet, Host, ?MODULE, user_receive_packet, 10),
    ejabberd_hooks:delete(c2s_handle_info, Host, ?MODULE, c2s_handle_info, 10),
    ok.

reload(_Host, _NewOpts, _OldOpts) -> ok.

depends(_Host, _Opts) -> [{mod_muc, hard}, {mod_muc_admin, hard}].

mod_opt_type(rooms) -> econf:list(econf:binary());
mod_opt_type(rooms_made_here) -> econf:list(econf:binary());
mod_opt_type(max_chars) -> econf:pos_int();
mod_opt_type(max_data) -> econf:pos_int();
mod_opt_type(burst) -> econf:pos_int();
mod_opt_type(period) -> econf:pos_int();
mod_opt_type(operator) -> econf:binary().

mod_options(_Host) ->
    [{rooms, [<<"world">>, <<"local">>, <<"gang">>, <<"private">>, <<"team">>, <<"system">>]},
     {rooms_made_here, [<<"world">>, <<"local">>, <<"gang">>, <<"private">>, <<"team">>,
                        <<"system">>]},
     {max_chars, 200}, {max_data, 4096}, {burst, 5}, {period, 10}, {operator, <<"operator">>}].

mod_doc() -> #{desc => <<"The game's chat rooms and rules.">>}.

opt(Host, Name) -> gen_mod:get_module_opt(Host, ?MODULE, Name).

room_host(Host) -> hd(gen_mod:get_module_opt_hosts(Host, mod_muc)).

%% Persistent rooms with no owner, made once; a node joining finds them made. A room lives on
%% the node that makes it (or, after that node stops, that a player's join reaches first), so
%% `rooms_made_here` places them.
make_rooms(Host) ->
    RoomHost = room_host(Host),
    lists:foreach(
      fun(Name) ->
              try mod_muc_admin:create_room_with_opts(Name, RoomHost, Host, []) of
                  ok -> ?INFO_MSG("Made room ~ts@~ts", [Name, RoomHost])
              catch throw:{error, "Room already exists"} -> ok
              end
      end, [Room || Room <- opt(Host, rooms_made_here), lists:member(Room, opt(Host, rooms))]).

%%% Login: runs in the session's process, after the signature and the expiry were checked.

check_decoded_jwt(true, Fields, Signature, Server, User) ->
    Verdict = try check_claims(Fields, Signature, Server, User)
              catch _:_ -> {error, <<"bad token">>}
              end,
    case Verdict of
        {ok, Nick} ->
            put(quendrith_nick, Nick),
            {stop, true};
        {error, Why} ->
            ?INFO_MSG("Chat login refused for ~ts: ~ts", [User, Why]),
            {stop, false}
    end;
check_decoded_jwt(Acc, _Fields, _Signature, _Server, _User) ->
    Acc.

check_claims(Fields, Signature, Server, User) ->
    {_, Header} = jose_jws:to_map(Signature),
    Alg = maps:get(<<"alg">>, Header, none),
    Sub = maps:get(<<"sub">>, Fields, none),
    Nick = maps:get(<<"nick">>, Fields, none),
    Expires = maps:get(<<"exp">>, Fields, none),
    Issued = maps:get(<<"iat">>, Fields, none),
    KickedAt = (user_record(User, Server))#quendrith_chat_user.kicked_at,
    if
        Alg /= <<"HS256">> -> {error, <<"bad token">>};
        Sub /= User -> {error, <<"token for another user">>};
        not is_binary(Nick); Nick == <<>> -> {error, <<"token without a nickname">>};
        not is_integer(Expires) -> {error, <<"expired token">>};
        KickedAt > 0 andalso not (is_integer(Issued) andalso Issued > KickedAt) ->
            {error, <<"token issued before the user was kicked">>};
        true -> {ok, Nick}
    end.

c2s_session_opened(#{sid := SID} = State) ->
    await_session_everywhere(SID),
    case erase(quendrith_nick) of
        undefined -> State;
        Nick -> State#{quendrith_nick => Nick, quendrith_bucket => undefined,
                       quendrith_rooms => #{}}
    end.

%% The session table reaches the other nodes a moment after the session opens; a room on
%% another node answering a join sooner would find no session to answer and drop its answer.
%% So the client waits (a few milliseconds; at most half a second a node) until every node
%% knows it.
await_session_everywhere(SID) ->
    lists:foreach(fun(Node) -> await_session(Node, SID, 50) end,
                  ejabberd_cluster:get_nodes() -- [node()]).

await_session(_Node, _SID, 0) ->
    ok;
await_session(Node, SID, Tries) ->
    case rpc:call(Node, mnesia, dirty_read, [session, SID], 1000) of
        [] -> timer:sleep(10), await_session(Node, SID, Tries - 1);
        _ -> ok  % there, or the node is going away
    end.

%%% What a player sends

user_send_packet({Pkt, #{lserver := _} = State} = Acc) ->
    %% A rule that fails lets nothing through rather than everything.
    try check_sent(Acc)
    catch Class:Reason:Stack ->
            ?ERROR_MSG("Chat rules failed on a stanza of ~ts: ~p", [maps:get(user, State, <<>>),
                                                                    {Class, Reason, Stack}]),
            {refuse(Pkt, wait, 'internal-server-error', <<"Try again">>), State}
    end;
user_send_packet(Acc) ->
    Acc.

check_sent({Pkt, #{lserver := Server} = State}) ->
    To = xmpp:get_to(Pkt),
    RoomHost = room_host(Server),
    case To of
        #jid{lserver = RoomHost, luser = <<>>, lresource = <<>>} ->
            {admin(Pkt, State), State};
        #jid{lserver = RoomHost} ->
            to_room(Pkt, To, State);
        #jid{lserver = Server} when is_record(Pkt, message) ->
            {refuse(Pkt, cancel, 'not-allowed', <<"Players talk in the rooms only">>), State};
        _ ->
            {Pkt, State}
    end.

to_room(Pkt, #jid{luser = Room} = To, #{lserver := Server} = State) ->
    case lists:member(Room, opt(Server, rooms)) of
        false when is_record(Pkt, iq) ->
            {Pkt, State};
        false ->
            {refuse(Pkt, cancel, 'item-not-found', <<"No such room">>), State};
        true when is_record(Pkt, presence) ->
            {check_nickname(Pkt, To, State), State};
        true when is_record(Pkt, message) ->
            check_message(Pkt, To, State);
        true ->
            {Pkt, State}
    end.

%% Nicknames are compared unfolded: a token's nickname that the nickname profile would change
%% (full-width letters, soft hyphens, joiners) cannot be used, so no two players can meet in
%% one occupant nickname.
check_nickname(#presence{type = available} = Pkt, #jid{lresource = Wanted},
               #{quendrith_nick := Nick, user := User} = State) ->
    Operator = opt(maps:get(lserver, State), operator),
    Prepped = jid:resourceprep(Nick),
    if
        Prepped /= Nick ->
            refuse(Pkt, cancel, 'not-acceptable', <<"This nickname cannot be used in chat">>);
        Wanted /= Nick ->
            refuse(Pkt, cancel, 'not-allowed', <<"Join under the nickname of your login">>);
        (Nick == ?OPERATOR_NICK) /= (User == Operator) ->
            refuse(Pkt, cancel, 'not-allowed', <<"This nickname is reserved">>);
        true ->
            Pkt
    end;
check_nickname(#presence{type = available} = Pkt, _To, _State) ->
    refuse(Pkt, cancel, 'not-allowed', <<"Join under the nickname of your login">>);
check_nickname(Pkt, _To, _State) ->
    Pkt.

check_message(#message{type = error} = Pkt, _To, State) ->
    {Pkt, State};
check_message(#message{} = Pkt, #jid{lresource = Resource}, State) ->
    HasBody = Pkt#message.body /= [],
    Data = data_of(Pkt),
    Private = Resource /= <<>>,
    case not HasBody andalso Data == none andalso not Private of
        true -> {Pkt, State};  % no text, e.g. a chat state: nothing to limit
        false ->
            case refusal(xmpp:get_text(Pkt#message.body), HasBody, Data, Private, Resource, State) of
                {Type, Condition, Text} -> {refuse(Pkt, Type, Condition, Text), State};
                none -> take_one(Pkt, State)
            end
    end.

%% The first rule a message breaks, in the order Prosody's module checks them.
refusal(Body, HasBody, Data, Private, Resource, #{lserver := Server} = State) ->
    Own = maps:get(quendrith_nick, State, none),
    Rules =
        [{fun() -> muted(State) end, auth, forbidden, <<"muted">>},
         {fun() -> HasBody andalso too_long(Body, opt(Server, max_chars)) end,
          modify, 'not-acceptable', <<"Message too long">>},
         {fun() -> HasBody andalso not one_line(Body) end,
          modify, 'not-acceptable', <<"A message is one line">>},
         {fun() -> Private andalso (HasBody orelse Data == none orelse Resource /= Own) end,
          cancel, 'not-allowed', <<"Private messages carry the test payload to oneself only">>},
         {fun() -> Private andalso byte_size(Data) > opt(Server, max_data) end,
          modify, 'not-acceptable', <<"Data too long">>},
         {fun() -> not Private andalso Data /= none end,
          modify, 'not-acceptable', <<"Data only in a private message">>}],
    first_broken(Rules).

first_broken([]) -> none;
first_broken([{Broken, Type, Condition, Text} | Rest]) ->
    case Broken() of
        true -> {Type, Condition, Text};
        false -> first_broken(Rest)
    end.

data_of(#message{sub_els = Els}) ->
    case [El || #xmlel{name = <<"data">>} = El <- Els,
                fxml:get_tag_attr_s(<<"xmlns">>, El) == ?DATA_NS] of
        [El | _] -> fxml:get_tag_cdata(El);
        [] -> none
    end.

too_long(Body, Max) ->
    case unicode:characters_to_list(Body) of
        Chars when is_list(Chars) -> length(Chars) > Max;
        _ -> true
    end.

%% Control characters and line breaks would let one message pose as several lines.
one_line(Body) ->
    lists:all(fun(C) -> C >= 16#20 andalso not (C >= 16#7F andalso C =< 16#9F)
                            andalso C /= 16#2028 andalso C /= 16#2029
              end, unicode:characters_to_list(Body)).

%% A bucket of `burst` messages that refills evenly over `period` seconds.
take_one(Pkt, #{lserver := Server} = State) ->
    Burst = opt(Server, burst),
    Now = erlang:monotonic_time(millisecond),
    {Tokens0, Then} = case maps:get(quendrith_bucket, State, undefined) of
                          undefined -> {Burst, Now};
                          Bucket -> Bucket
                      end,
    Tokens = min(Burst, Tokens0 + (Now - Then) * Burst / (opt(Server, period) * 1000)),
    if
        Tokens >= 1 -> {Pkt, State#{quendrith_bucket => {Tokens - 1, Now}}};
        true -> {refuse(Pkt, wait, 'policy-violation', <<"Too many messages">>),
                 State#{quendrith_bucket => {Tokens, Now}}}
    end.

refuse(Pkt, Type, Condition, Text) ->
    case xmpp:get_type(Pkt) of
        error -> ok;
        _ -> ejabberd_router:route_error(Pkt, stanza_error(Type, Condition, Text))
    end,
    drop.

stanza_error(Type, Condition, Text) ->
    #stanza_error{type = Type, reason = Condition, text = xmpp:mk_text(Text, <<"en">>)}.

%%% Mutes and kicks from the game server

user_record(User, Server) ->
    case mnesia:dirty_read(quendrith_chat_user, {User, Server}) of
        [Record] -> Record;
        [] -> #quendrith_chat_user{user = {User, Server}}
    end.

muted(#{user := User, lserver := Server}) ->
    (user_record(User, Server))#quendrith_chat_user.muted_until > erlang:system_time(second).

%% <mute xmlns='urn:quendrith:chat:admin' user='u42' until='UNIX_SECONDS'/> or <kick .../>.
admin(#message{type = error}, _State) ->
    drop;
admin(#message{sub_els = Els} = Pkt, #{user := From, lserver := Server}) ->
    Operator = opt(Server, operator),
    case [El || #xmlel{name = Name} = El <- Els, Name == <<"mute">> orelse Name == <<"kick">>,
                fxml:get_tag_attr_s(<<"xmlns">>, El) == ?ADMIN_NS] of
        [] ->
            Pkt;
        [_ | _] when From /= Operator ->
            ?WARNING_MSG("Chat admin stanza from ~ts@~ts ignored: only ~ts may send them",
                         [From, Server, Operator]),
            drop;
        [Command | _] ->
            User = fxml:get_tag_attr_s(<<"user">>, Command),
            case re:run(User, "^u[0-9]+$") of
                nomatch -> ?WARNING_MSG("Chat admin stanza for a user that is no player's ignored", []);
                _ -> command(Command#xmlel.name, User, Command, Server)
            end,
            drop
    end;
admin(Pkt, _State) ->
    Pkt.

command(<<"mute">>, User, Command, Server) ->
    Record = user_record(User, Server),
    case catch binary_to_integer(fxml:get_tag_attr_s(<<"until">>, Command)) of
        Until when is_integer(Until), Until >= 0 ->
            mnesia:dirty_write(Record#quendrith_chat_user{muted_until = Until}),
            case Until > erlang:system_time(second) of
                true -> ?INFO_MSG("~ts muted in chat until ~B", [User, Until]);
                false -> ?INFO_MSG("Chat mute of ~ts lifted", [User])
            end;
        _ ->
            ?WARNING_MSG("Chat mute of ~ts without a whole 'until' ignored", [User])
    end;
command(<<"kick">>, User, _Command, Server) ->
    Record = user_record(User, Server),
    mnesia:dirty_write(Record#quendrith_chat_user{kicked_at = erlang:system_time(second)}),
    Count = ejabberd_sm:kick_user(User, Server),
    ?INFO_MSG("~ts kicked from chat (~B sessions); its earlier tokens are void", [User, Count]).

%%% A room that goes down with its node: the session tells its client it has left.

user_receive_packet({#presence{from = #jid{lserver = RoomHost} = From, type = Type} = Pkt,
                     #{lserver := Server, quendrith_rooms := Rooms} = State} = Acc) ->
    case RoomHost == room_host(Server) andalso self_presence(Pkt) of
        true when Type == available ->
            Room = jid:remove_resource(jid:tolower(From)),
            Found = not maps:is_key(Room, Rooms) andalso
                mod_muc:find_online_room(From#jid.luser, RoomHost),
            case Found of
                {ok, Pid} ->
                    Watch = {erlang:monitor(process, Pid), From},
                    {Pkt, State#{quendrith_rooms => Rooms#{Room => Watch}}};
                _ -> Acc
            end;
        true when Type == unavailable ->
            Room = jid:remove_resource(jid:tolower(From)),
            case maps:take(Room, Rooms) of
                {{Ref, _}, Rest} ->
                    erlang:demonitor(Ref, [flush]),
                    {Pkt, State#{quendrith_rooms => Rest}};
                error -> Acc
            end;
        _ -> Acc
    end;
user_receive_packet(Acc) ->
    Acc.

self_presence(Pkt) ->
    case xmpp:get_subtag(Pkt, #muc_user{}) of
        #muc_user{status_codes = Codes} -> lists:member(110, Codes);
        false -> false
    end.

c2s_handle_info(#{quendrith_rooms := Rooms} = State, {'DOWN', Ref, process, _, _}) ->
    case [{Room, Occupant} || {Room, {R, Occupant}} <- maps:to_list(Rooms), R == Ref] of
        [{Room, Occupant}] ->
            ?INFO_MSG("Room ~ts went down; telling ~ts", [jid:encode(Room),
                                                          jid:encode(maps:get(jid, State))]),
            Gone = #presence{from = Occupant, to = maps:get(jid, State), type = unavailable,
                             sub_els = [#muc_user{items = [#muc_item{affiliation = none,
                                                                     role = none}],
                                                  status_codes = [110, 332]}]},
            {stop, ejabberd_c2s:send(State#{quendrith_rooms => maps:remove(Room, Rooms)}, Gone)};
        [] ->
            State
    end;
c2s_handle_info(State, _Info) ->
    State.
