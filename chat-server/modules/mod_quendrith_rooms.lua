-- The game's chat rooms on the MUC component: exactly the configured rooms exist (made here,
-- with no owner), nobody can make another, an occupant may use only the nickname of its login
-- token, and messages are limited in length and in rate per sender.
local st = require "util.stanza";
local jid_bare = require "util.jid".bare;
local jid_resource = require "util.jid".resource;
local resourceprep = require "util.encodings".stringprep.resourceprep;
local throttle = require "util.throttle";
local cache = require "util.cache";

local muc = module:depends("muc");

local room_nodes = module:get_option_set("quendrith_rooms", {});
local max_chars = module:get_option_number("quendrith_chat_max_chars", 200);
-- A private message may carry bytes instead of a text, base64 in <data/>; never to a whole room.
local data_ns = "urn:quendrith:chat:data";
local max_data = module:get_option_number("quendrith_chat_max_data", 4096);
local burst = module:get_option_number("quendrith_chat_burst", 5);
local period = module:get_option_number("quendrith_chat_period", 10);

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

local function refuse_other_nickname(event, occupant_nick)
	local allowed = token_nickname(event.stanza.attr.from);
	local wanted = jid_resource(occupant_nick);
	if not allowed or resourceprep(allowed) ~= wanted then
		event.origin.send(st.error_reply(event.stanza, "cancel", "not-allowed",
			"Join under the nickname of your login", event.room.jid));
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

local senders = cache.new(module:get_option_number("quendrith_chat_tracked_senders", 10000));

-- Runs before the MUC's own handlers: groupchat and private messages alike.
local function check_message(event)
	local stanza, origin = event.stanza, event.origin;
	if stanza.attr.type == "error" then return; end
	local body = stanza:get_child_text("body");
	local data = stanza:get_child_text("data", data_ns);
	if not body and not data then return; end
	if body then
		local length = utf8.len(body);
		if not length or length > max_chars then
			origin.send(st.error_reply(stanza, "modify", "not-acceptable", "Message too long", module.host));
			return true;
		end
	end
	if data and (#data > max_data or stanza.attr.type == "groupchat") then
		origin.send(st.error_reply(stanza, "modify", "not-acceptable", "Data too long or not private", module.host));
		return true;
	end
	local sender = jid_bare(stanza.attr.from);
	local bucket = senders:get(sender);
	if not bucket then
		bucket = throttle.create(burst, period);
		senders:set(sender, bucket);
	end
	if not bucket:poll(1) then
		origin.send(st.error_reply(stanza, "wait", "policy-violation", "Too many messages", module.host));
		return true;
	end
end

module:hook("message/bare", check_message, 10);
module:hook("message/full", check_message, 10);
