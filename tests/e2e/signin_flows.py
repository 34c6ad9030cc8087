#!/usr/bin/env python3
"""Sign-in flows of the headless client against the real quendrith-server on loopback: a new
account through registration, login, nickname and join; a returning account; the account kept
for the next start; and the length checks that keep requests from going out."""
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2ekit as k  # noqa: E402

PASSWORD = "pw345678"


class SignInFlows(k.ServerTestCase):
    prefix = "e2e-signin-"

    def run_client(self, name, script, **options):
        result = k.Client(k.options.bin, self.server, self.work.name, name, script, fixed_step=True,
                          **options).run()
        k.expect_success(result, self.server)
        return result

    def test_new_account_registers_logs_in_sets_nickname_and_joins(self):
        nickname = "青衫客"
        r = self.run_client("new", k.intro() + k.register("acctnew001", PASSWORD) + f"""
active SignIn/LoginPanel yes
active SignIn/RoomList no
{k.quiet()}
click SignIn/LoginPanel/LoginButton
waitfor SignIn/LoginPrompt 登录成功 15
active SignIn/LoginPanel no
active SignIn/RoomList yes
click SignIn/RoomList/TianDiHuiButton
click SignIn/RoomList/ConfirmAreaButton
active SignIn/RoomList no
active SignIn/PlayerList yes
active SignIn/PlayerList/NicknameInput yes
active SignIn/PlayerList/ConfirmNicknameButton yes
active SignIn/PlayerList/JoinGameButton no
active SignIn/PlayerList/NicknameText no
type SignIn/PlayerList/NicknameInput 江湖夜雨十年灯火
click SignIn/PlayerList/ConfirmNicknameButton
expect SignIn/PlayerList/NicknamePrompt 昵称最多七个字
active SignIn/PlayerList/JoinGameButton no
{k.clear_field("SignIn/PlayerList/NicknameInput", 8)}
{k.set_nickname(nickname)}
active SignIn/PlayerList/JoinGameButton yes
active SignIn/PlayerList/ConfirmNicknameButton no
dump SignIn/PlayerList
print SignIn/PlayerList/NicknameText
click SignIn/PlayerList/JoinGameButton
active SignIn/LoadingPanel yes
waitactive {nickname} 10
dump {nickname}
""")
        panel = r.output.dumps("PlayerList")
        self.assertEqual(len(panel), 1, r.report())
        field = k.find(panel[0], "NicknameInput")
        self.assertEqual(field.get("text"), nickname, "the nickname stays in its field")
        self.assertIs(field.get("interactable"), False, "the field is read-only after the reply")
        self.assertEqual(r.output.lines()[:1], [nickname], "the nickname text holds the reply's")

        player = r.output.dumps(nickname)
        self.assertEqual(len(player), 1, r.report())
        self.assertEqual(k.find(player[0], "RoleName").get("text"), nickname)
        x, y, _ = player[0]["position"]
        self.assertAlmostEqual(x, 30.0, delta=0.05, msg="the player starts at the birth point")
        self.assertAlmostEqual(y, 18.2, delta=0.05, msg="the player starts at the birth point")

    def test_account_with_nickname_goes_straight_to_join(self):
        account, nickname = "acctback01", "白衣侠"
        self.run_client("back-setup", k.intro() + k.register(account, PASSWORD) + k.login() +
                        "click SignIn/RoomList/ConfirmAreaButton\n" + k.set_nickname(nickname))
        # Another device: a fresh data folder, so the account is typed again.
        r = self.run_client("back", k.intro() + k.login(account, PASSWORD) + f"""
click SignIn/RoomList/TaoHuaDaoButton
click SignIn/RoomList/ConfirmAreaButton
active SignIn/PlayerList yes
active SignIn/PlayerList/NicknameInput no
active SignIn/PlayerList/ConfirmNicknameButton no
active SignIn/PlayerList/JoinGameButton yes
expect SignIn/PlayerList/NicknameText {nickname}
click SignIn/PlayerList/JoinGameButton
waitactive {nickname} 10
dump {nickname}
""")
        player = r.output.dumps(nickname)
        self.assertEqual(len(player), 1, r.report())
        self.assertEqual(k.find(player[0], "RoleName").get("text"), nickname)

    def test_failed_login_keeps_the_account_for_the_next_start(self):
        account = "acctkeep01"
        data = tempfile.mkdtemp(prefix="keep-data-", dir=self.work.name)
        self.run_client("keep-1", k.intro() + k.register(account, PASSWORD), data_dir=data)
        # Registering stores nothing; a login refused by the server still stores the account.
        r2 = self.run_client("keep-2", k.intro() + k.quiet() + f"""
print SignIn/LoginPanel/Account
type SignIn/LoginPanel/Account {account}
type SignIn/LoginPanel/Password pw000000
click SignIn/LoginPanel/LoginButton
waitfor SignIn/LoginPrompt 账号或密码不正确 15
active SignIn/LoginPanel yes
active SignIn/RoomList no
active SignIn/Cover no
""", data_dir=data)
        self.assertEqual(r2.output.lines()[:1], [""], "registration alone must not fill the field")
        # The next start fills the field in, and logging in needs only the password.
        r3 = self.run_client("keep-3", k.intro() + "print SignIn/LoginPanel/Account\n" +
                             k.login(password=PASSWORD), data_dir=data)
        self.assertEqual(r3.output.lines()[:1], [account], r3.report())

    def test_length_checks_send_nothing(self):
        data = tempfile.mkdtemp(prefix="length-data-", dir=self.work.name)
        # Alternating prompts, so that every click is seen to set its own.
        refused = [
            ("short07", PASSWORD, "RegisterButton", "账号需8到10位"),
            ("pwshort8", "pw7long", "LoginButton", "密码需8到10位"),
            ("toolong0011", PASSWORD, "LoginButton", "账号需8到10位"),
            ("pwlong08", "pwtoolong11", "RegisterButton", "密码需8到10位"),
            # 7 UTF-16 units in 21 bytes of UTF-8.
            ("江湖一二三四五", PASSWORD, "RegisterButton", "账号需8到10位"),
        ]
        accepted = "侠客一二三四五六"  # 8 units
        script = k.intro()
        for account, password, button, prompt in refused:
            script += (k.quiet() +
                       f"{k.clear_field('SignIn/LoginPanel/Account', 12)}"
                       f"{k.clear_field('SignIn/LoginPanel/Password', 12)}"
                       f"type SignIn/LoginPanel/Account {account}\n"
                       f"type SignIn/LoginPanel/Password {password}\n"
                       f"click SignIn/LoginPanel/{button}\n"
                       f"expect SignIn/LoginPrompt {prompt}\n"
                       "active SignIn/Cover no\n"
                       "active SignIn/AnimPrompt no\n")
        script += (k.clear_field("SignIn/LoginPanel/Account", 12) +
                   k.clear_field("SignIn/LoginPanel/Password", 12) +
                   k.register(accepted, PASSWORD))
        with k.RecordingProxy(self.server.game_port) as proxy:
            self.run_client("length", script, data_dir=data, game_port=proxy.port)
            sent = proxy.client_bytes()
        self.assertIn(accepted.encode(), sent, "the valid registration went through the relay")
        for account, password, _, _ in refused:
            self.assertNotIn(account.encode(), sent, f"a request with {account!r} was sent")
            if password != PASSWORD:
                self.assertNotIn(password.encode(), sent, f"a request with {password!r} was sent")
        # A login refused by the length check stores no account either.
        r = self.run_client("length-next", k.intro() + "print SignIn/LoginPanel/Account\n",
                            data_dir=data)
        self.assertEqual(r.output.lines()[:1], [""], r.report())


if __name__ == "__main__":
    k.main()
