-- The game's chat rooms on the MUC component: exactly the configured rooms exist (made here,
-- with no owner), nobody can make another, an occupant may use only the nickname of its login
-- token, and messages are one line, limited in length and in rate per sender. A private
-- message may only carry the test payload to oneself. The game server's own user may mute a
-- player and end a player's sessions with stanzas to this host.
local st = require "util.stanza";
local jid_bare = require "util.jid".bare;
local jid_resource = require "util.jid".resource;
local resourceprep = require "util.encodings".stringprep.resourceprep;
local gettime = require "util.time".now;
local cache = require "util.cache";

local muc = module:depends("muc");

local room_nodes = module:get_option_set("quendrith_rooms", {});
local user_host = module:get_option_string("quendrith_user_host");
local max_chars = module:get_option_number("quendrith_chat_max_chars", 200);
-- A private message may carry bytes instead of a text, base64 in <data/>; never to a whole room.
local data_ns = "urn:quendrith:chat:data";
local admin_ns = "urn:quendrith:chat:admin";
local max_data = module:get_option_number("quendrith_chat_max_data", 4096);
local burst = module:get_option_number("quendrith_chat_burst", 5);
local period = module:get_option_number("quendrith_chat_period", 10);
-- The game server's own session: the only sender of admin stanzas and the only "系统".
local operator_jid = module:get_option_string("quendrith_chat_operator", "operator") .. "@" .. user_host;
local operator_nick = "系统";

-- Kicks reach the login module on the user host through this table: user -> unix seconds.
local revoked = module:shared("/" .. user_host .. "/auth_quendrith_token/revoked");

for node in room_nodes do
	local room_jid = node .. "@" .. module.host;
	if not muc.get_room_from_jid(room_jid) then
		local room = assert(muc.create_room(room_jid));
		room:set_persistent(true);
		room:save(true);
		module:log("info", "Made room %s", room_jid);
	end
end

module:hook("muc-room-pre-create", function(event)
	event.origin.send(st.error_reply(event.stanza, "cancel", "item-not-found", "No such room", module.host));
	return true;
end, 100);

-- The nickname that the login token of the sending session allows.
local function token_nickname(full_jid)
	local session = prosody.full_sessions[full_jid];
	return session and session.quendrith_nickname;
end

-- Nicknames are compared unfolded: a token's nickname that the server's nickname profile
-- would change (full-width letters, soft hyphens, joiners) cannot be used, so no two players
-- can meet in one occupant nickname.
local function refuse_other_nickname(event, occupant_nick)
	local from = event.stanza.attr.from;
	local allowed = token_nickname(from);
	local wanted = jid_resource(occupant_nick);
	local condition, text;
	if not allowed then
		condition, text = "not-allowed", "Join under the nickname of your login";
	elseif resourceprep(allowed, true) == nil then
		condition, text = "jid-malformed", "This nickname cannot be used in chat";
	elseif resourceprep(allowed, true) ~= allowed then
		condition, text = "not-acceptable", "This nickname cannot be used in chat";
	elseif allowed ~= wanted then
		condition, text = "not-allowed", "Join under the nickname of your login";
	elseif (allowed == operator_nick) ~= (jid_bare(from) == operator_jid) then
		condition, text = "not-allowed", "This nickname is reserved";
	end
	if condition then
		event.origin.send(st.error_reply(event.stanza, "cancel", condition, text, event.room.jid));
		return true;
	end
end

module:hook("muc-occupant-pre-join", function(event)
	return refuse_other_nickname(event, event.occupant.nick);
end, 20);

module:hook("muc-occupant-pre-change", function(event)
	if event.dest_occupant then
		return refuse_other_nickname(event, event.dest_occupant.nick);
	end
end, 20);

-- Per sender, all rooms and private messages together: a bucket of `burst` messages that
-- refills evenly over `period` seconds, brought up to date on every message.
local senders = cache.new(module:get_option_number("quendrith_chat_tracked_senders", 10000));

local function take_one(sender)
	local now = gettime();
	local bucket = senders:get(sender);
	if not bucket then
		bucket = { tokens = burst, t = now };
		senders:set(sender, bucket);
	end
	bucket.tokens = math.min(burst, bucket.tokens + (now - bucket.t) * burst / period);
	bucket.t = now;
	if bucket.tokens < 1 then return false; end
	bucket.tokens = bucket.tokens - 1;
	return true;
end

local mutes = {}; -- bare JID -> unix seconds

local function muted(sender)
	local until_time = mutes[sender];
	if until_time and until_time <= os.time() then
		mutes[sender] = nil;
		return false;
	end
	return until_time ~= nil;
end

-- Control characters and line breaks would let one message pose as several lines.
local function one_line(text)
	if text:find("[%z\1-\31\127]") then return false; end
	for _, c in utf8.codes(text) do
		if (c >= 0x80 and c <= 0x9F) or c == 0x2028 or c == 0x2029 then return false; end
	end
	return true;
end

local function refuse(event, kind, condition, text)
	event.origin.send(st.error_reply(event.stanza, kind, condition, text, module.host));
	return true;
end

-- Runs before the MUC's own handlers: groupchat and private messages alike.
local function check_message(event)
	local stanza = event.stanza;
	if stanza.attr.type == "error" then return; end
	local body = stanza:get_child_text("body");
	local data = stanza:get_child_text("data", data_ns);
	local private = jid_resource(stanza.attr.to) ~= nil;
	if not body and not data and not private then return; end
	local sender = jid_bare(stanza.attr.from);
	if muted(sender) then
		return refuse(event, "auth", "forbidden", "muted");
	end
	if body then
		local length = utf8.len(body);
		if not length or length > max_chars then
			return refuse(event, "modify", "not-acceptable", "Message too long");
		end
		if not one_line(body) then
			return refuse(event, "modify", "not-acceptable", "A message is one line");
		end
	end
	if private then
		-- The only private message is the test payload to oneself.
		if body or not data or jid_resource(stanza.attr.to) ~= token_nickname(stanza.attr.from) then
			return refuse(event, "cancel", "not-allowed", "Private messages carry the test payload to oneself only");
		end
		if #data > max_data then
			return refuse(event, "modify", "not-acceptable", "Data too long");
		end
	elseif data then
		return refuse(event, "modify", "not-acceptable", "Data only in a private message");
	end
	if not take_one(sender) then
		return refuse(event, "wait", "policy-violation", "Too many messages");
	end
end

module:hook("message/bare", check_message, 10);
module:hook("message/full", check_message, 10);

-- <mute user='u42' until='UNIX_SECONDS'/> and <kick user='u42'/> from the game server.
module:hook("message/host", function(event)
	local stanza = event.stanza;
	local mute = stanza:get_child("mute", admin_ns);
	local kick = stanza:get_child("kick", admin_ns);
	if not mute and not kick then return; end
	local from = jid_bare(stanza.attr.from);
	local command = mute or kick;
	local user = command.attr.user;
	if from ~= operator_jid then
		module:log("warn", "Chat admin stanza from %s ignored: only %s may send them", from, operator_jid);
		return true;
	end
	if type(user) ~= "string" or not user:match("^u%d+$") then
		module:log("warn", "Chat admin stanza for a user that is no player's ignored");
		return true;
	end
	local user_jid = user .. "@" .. user_host;
	if mute then
		local until_time = tonumber(mute.attr["until"]);
		if not until_time or until_time ~= math.floor(until_time) or until_time < 0 then
			module:log("warn", "Chat mute of %s without a whole 'until' ignored", user);
		elseif until_time <= os.time() then
			mutes[user_jid] = nil;
			module:log("info", "Chat mute of %s lifted", user);
		else
			mutes[user_jid] = until_time;
			module:log("info", "%s muted in chat until %d", user, until_time);
		end
	else
		revoked[user] = os.time();
		local bare = prosody.bare_sessions[user_jid];
		local count = 0;
		for _, session in pairs(bare and bare.sessions or {}) do
			session:close({ condition = "policy-violation", text = "kicked" });
			count = count + 1;
		end
		module:log("info", "%s kicked from chat (%d sessions); its earlier tokens are void", user, count);
	end
	return true;
end, 10);
