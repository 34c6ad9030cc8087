-- Logins to the chat server carry, in place of a password, a token from the game server: an
-- HS256 JSON Web Token {"sub": user, "nick": nickname, "iat": and "exp": unix seconds} signed
-- with the secret both servers share. A login succeeds only for the token's user while it is
-- unexpired and not issued before the user was last kicked, and the session keeps the token's
-- nickname for the room module. No passwords are stored and no accounts can be made here.
-- Players talk in the rooms only: messages from one user to another are refused. The token
-- itself is never logged.
local jwt = require "util.jwt";
local hex = require "util.hex";
local new_sasl = require "util.sasl".new;
local lfs = require "lfs";
local st = require "util.stanza";
local jid_host = require "util.jid".host;

local secret_path = module:get_option_path("quendrith_chat_secret_file");
if not secret_path then
	error("quendrith_chat_secret_file is not set", 0);
end

local function read_secret(path)
	local permissions = lfs.attributes(path, "permissions");
	if not permissions then
		error("chat secret " .. path .. " cannot be read", 0);
	elseif permissions:sub(4) ~= "------" then
		error("chat secret " .. path .. ": group or others may access it; allow the owner only", 0);
	end
	local file = assert(io.open(path, "rb"));
	local text = file:read(80) or "";
	file:close();
	local digits = text:match("^(%x+)\r?\n?$");
	if not digits or #digits ~= 64 then
		error("chat secret " .. path .. ": it must hold exactly 64 hex digits", 0);
	end
	return hex.decode(digits);
end

local secret = read_secret(secret_path);

-- Filled by the room module when the game server kicks a user: user -> unix seconds.
local revoked = module:shared("revoked");

-- The nickname of a valid, unexpired token for `username`, or nil and why not.
local function check_token(username, token)
	local ok, verified, claims = pcall(jwt.verify, secret, token);
	if not ok or not verified or type(claims) ~= "table" then
		return nil, "bad token";
	end
	if type(claims.sub) ~= "string" or claims.sub ~= username then
		return nil, "token for another user";
	end
	if type(claims.nick) ~= "string" or claims.nick == "" then
		return nil, "token without a nickname";
	end
	if math.type(claims.exp) ~= "integer" or claims.exp <= os.time() then
		return nil, "expired token";
	end
	if revoked[username] and not (math.type(claims.iat) == "integer" and claims.iat > revoked[username]) then
		return nil, "token issued before the user was kicked";
	end
	return claims.nick;
end

local provider = { name = "quendrith_token" };

function provider.test_password(username, token)
	return check_token(username, token) ~= nil;
end

function provider.get_password()
	return nil, "Passwords are not stored";
end

function provider.set_password()
	return nil, "Passwords are not stored";
end

-- A user exists while it is logged in.
function provider.user_exists(username)
	return prosody.bare_sessions[username .. "@" .. module.host] ~= nil;
end

function provider.create_user()
	return nil, "Accounts are made by the game server";
end

function provider.delete_user()
	return nil, "Accounts are made by the game server";
end

function provider.users()
	return function() return nil; end;
end

function provider.get_sasl_handler()
	return new_sasl(module.host, {
		plain_test = function(sasl, username, token)
			local nickname, why = check_token(username, token);
			if not nickname then
				module:log("info", "Chat login refused for %s: %s", username, why);
				return false, true;
			end
			sasl.quendrith_nickname = nickname;
			return true, true;
		end;
	});
end

module:hook("authentication-success", function(event)
	local session = event.session;
	session.quendrith_nickname = session.sasl_handler and session.sasl_handler.quendrith_nickname;
end);

module:add_item("auth-provider", provider);

-- Stanzas from this host's clients to this host's users, the sender included.
local function refuse_direct_message(event)
	local stanza = event.stanza;
	local to = stanza.attr.to;
	if to and jid_host(to) ~= module.host then return; end
	if stanza.attr.type ~= "error" then
		event.origin.send(st.error_reply(stanza, "cancel", "not-allowed", "Players talk in the rooms only"));
	end
	return true;
end

module:hook("pre-message/bare", refuse_direct_message, 10);
module:hook("pre-message/full", refuse_direct_message, 10);
