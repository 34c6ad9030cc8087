// Password hashes made by libsodium (as every stored account's was) verify with the server's
// hashing, and the server's verify with libsodium, at the cost the server stores with and at
// the cheapest one; and a thread that keeps its hashing memory gets the same results.
#include <gtest/gtest.h>
#include <sodium.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "argon2_encoded.hpp"
#include "password.hpp"

namespace quendrith::server {
namespace {

std::string libsodium_hash(const std::string& password, HashCost cost) {
  char out[crypto_pwhash_STRBYTES];
  EXPECT_EQ(crypto_pwhash_str(out, password.data(), password.size(), cost.ops, cost.mem_bytes), 0);
  return out;
}

bool libsodium_verifies(const std::string& stored, const std::string& password) {
  return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

TEST(ServerPassword, HashesAgreeWithLibsodiumBothWays) {
  init_crypto();
  const std::string password = "口令 with spaces\t1";
  for (const auto& [name, cost] : {std::pair{"interactive", HashCost::interactive()},
                                   std::pair{"minimum", HashCost::minimum()}}) {
    SCOPED_TRACE(name);
    const std::string before = libsodium_hash(password, cost);
    EXPECT_TRUE(verify_password(before, password));
    EXPECT_FALSE(verify_password(before, password + "x"));
    EXPECT_FALSE(verify_password(before, ""));

    const auto made = hash_password(password, cost);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->substr(0, made->find('$', 16)), before.substr(0, before.find('$', 16)))
        << *made << " against " << before;  // algorithm, version and cost written alike
    EXPECT_TRUE(libsodium_verifies(*made, password));
    EXPECT_FALSE(libsodium_verifies(*made, password + "x"));
    EXPECT_TRUE(verify_password(*made, password));
    EXPECT_NE(hash_password(password, cost), made);  // a fresh salt each time
  }
}

// Hashing threads keep their memory between hashes of different costs, and several at once do
// not disturb one another.
TEST(ServerPassword, ThreadsKeepingTheirMemoryVerifyAlike) {
  init_crypto();
  const std::string interactive = libsodium_hash("甲的口令", HashCost::interactive());
  const std::string cheap = libsodium_hash("乙的口令", HashCost::minimum());
  std::vector<std::thread> threads;
  std::vector<int> good(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      ReusedHashMemory memory;
      for (int round = 0; round < 2; ++round) {
        good[t] += verify_password(cheap, "乙的口令");
        good[t] += verify_password(interactive, "甲的口令");
        EXPECT_GE(memory.size(), HashCost::interactive().mem_bytes);
        good[t] += !verify_password(cheap, "甲的口令");
        good[t] += verify_password(*hash_password("丙", HashCost::minimum()), "丙");
      }
      memory.release();
      EXPECT_EQ(memory.size(), 0u);
      good[t] += verify_password(cheap, "乙的口令");
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good, std::vector<int>(4, 9));
}

// A hash made on a hashing thread is remembered, so the login that follows the registration
// spends no second hash; only the right password is let through so, and hashes made elsewhere
// (or by libsodium) are verified in full.
TEST(ServerPassword, TheLoginAfterARegistrationSpendsNoSecondHash) {
  init_crypto();
  std::optional<std::string> registered, elsewhere;
  std::thread worker([&] {
    ReusedHashMemory memory;
    registered = hash_password("新口令", HashCost::interactive());
  });
  worker.join();
  elsewhere = hash_password("新口令", HashCost::minimum());  // not a hashing thread
  ASSERT_TRUE(registered && elsewhere);
  const auto spared = verifications_spared();
  EXPECT_FALSE(verify_password(*registered, "旧口令"));
  EXPECT_EQ(verifications_spared(), spared);
  EXPECT_TRUE(verify_password(*registered, "新口令"));
  EXPECT_EQ(verifications_spared(), spared + 1);
  EXPECT_TRUE(verify_password(*elsewhere, "新口令"));
  EXPECT_FALSE(verify_password(*elsewhere, "旧口令"));
  EXPECT_EQ(verifications_spared(), spared + 1);
  EXPECT_TRUE(libsodium_verifies(*registered, "新口令"));  // what is stored is a real hash
}

TEST(ServerPassword, StoredHashesThatAreNotArgon2AreRefused) {
  init_crypto();
  const std::string good = libsodium_hash("pw", HashCost::minimum());
  ASSERT_TRUE(verify_password(good, "pw"));
  const auto salt_at = good.rfind('$', good.rfind('$') - 1);
  for (const std::string& bad : {
           std::string(), std::string("pw"),
           "$argon2d" + good.substr(9),                                       // another variant
           "$argon2id$v=16" + good.substr(14),                                // another version
           good.substr(0, good.rfind('$')),                                   // no hash
           good.substr(0, salt_at) + "$!!!!" + good.substr(good.rfind('$')),  // salt not base64
           good + "$",                                                        // more after the hash
           std::string("$argon2id$v=19$m=99999999999,t=1,p=1$c2FsdHNhbHQ$aGFzaGhhc2g"),
           std::string("$argon2id$v=19$m=8,t=0,p=1$c2FsdHNhbHQ$aGFzaGhhc2g"),  // no pass
       }) {
    EXPECT_FALSE(verify_password(bad, "pw")) << bad;
  }
}

TEST(ServerPassword, EncodedFormRoundTrips) {
  const auto e = decode_argon2("$argon2i$v=19$m=4096,t=3,p=2$c2FsdHNhbHQ$aGFzaA");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind, Argon2Encoded::Kind::i);
  EXPECT_EQ(e->memory_kib, 4096u);
  EXPECT_EQ(e->passes, 3u);
  EXPECT_EQ(e->lanes, 2u);
  EXPECT_EQ(std::string(e->salt.begin(), e->salt.end()), "saltsalt");
  EXPECT_EQ(std::string(e->hash.begin(), e->hash.end()), "hash");
  EXPECT_EQ(encode_argon2(*e), "$argon2i$v=19$m=4096,t=3,p=2$c2FsdHNhbHQ$aGFzaA");
}

}  // namespace
}  // namespace quendrith::server
