// The disaster-recovery test context against the backup-server peer: what
// the server names as the next set to test, and the context saved per
// definition.
#include <gtest/gtest.h>

#include "hadoop/job/backup_set_commit.h"
#include "host/catalog/catalog_operator.h"
#include "host/file_backup/dr_test_context.h"
#include "tests/hadoop/common/backupd_peer_fixture.h"

namespace {

using file_backup::File_DR_Test_Context;

class DR_Test_Context : public test_support::Backupd_Peer_Test {
protected:
  // A set of minor resource `resource` in a pool the peer does not hold
  // (so its pieces are not checked), chained to `full` when given.
  void commit(const std::string& uuid, const std::string& resource, const std::string& pool, std::uint32_t seq,
              const std::string& full = "")
  {
    File_Backup_Set set;
    set.uuid = set.set_uuid = uuid;
    set.minor_resource_id = resource;
    set.host_uuid = "host-dr";
    set.seq = seq;
    set.channels = 2;
    set.uri = "host-dr/" + resource + "/" + (full.empty() ? uuid : full);
    Backup_Set_Storage storage;
    storage.pool_uuid = pool;
    set.add_storage(storage);
    hadoop::Backup_Run_Facts facts;
    facts.full = full.empty();
    facts.activity_id = uuid;
    facts.incarnation = full;
    facts.last_uuid = full;
    facts.max_seconds_retry = 1;
    hadoop::stamp_backup_set(set, facts);
    ASSERT_TRUE(hadoop::commit_backup_set(set, facts));
  }
};

TEST_F(DR_Test_Context, NewestSetAndItsChainCompleteTheContext)
{
  File_DR_Test_Context ctx;
  ctx.uri = "untouched";
  EXPECT_FALSE(file_backup::get_dr_test_seqs("dr-res-1", ctx, 1, nullptr));
  EXPECT_EQ(ctx.uri, "untouched");

  commit("dr-full", "dr-res-1", "dr-pool-a", 3);
  commit("dr-incr", "dr-res-1", "dr-pool-a", 4, "dr-full");
  commit("dr-other-pool", "dr-res-1", "dr-pool-b", 9);

  ASSERT_TRUE(file_backup::get_dr_test_seqs("dr-res-1", ctx, 1, "dr-pool-a"));
  EXPECT_TRUE(ctx.update);
  EXPECT_EQ(ctx.uuid, "dr-incr");
  EXPECT_EQ(ctx.seq, 4);
  EXPECT_EQ(ctx.incarnation, 3);
  EXPECT_EQ(ctx.channels, 2);
  EXPECT_EQ(ctx.pool_uuid, "dr-pool-a");
  EXPECT_EQ(ctx.uri, "host-dr/dr-res-1/dr-full");
  EXPECT_EQ(ctx.host_uuid, "host-dr");

  // The set the context already names is no update.
  ASSERT_TRUE(file_backup::get_dr_test_seqs("dr-res-1", ctx, 1, "dr-pool-a"));
  EXPECT_FALSE(ctx.update);
  // Without a pool filter the newest of every pool counts.
  ASSERT_TRUE(file_backup::get_dr_test_seqs("dr-res-1", ctx, 1, nullptr));
  EXPECT_TRUE(ctx.update);
  EXPECT_EQ(ctx.uuid, "dr-other-pool");
}

TEST_F(DR_Test_Context, SavedPerDefinitionAndReadBack)
{
  File_DR_Test_Context ctx;
  ctx.uuid = "kept";
  EXPECT_FALSE(file_backup::load_dr_test_context("dr-def-none", ctx));
  EXPECT_EQ(ctx.uuid, "kept");

  ctx.update = true;
  ctx.incarnation = 7;
  ctx.seq = 8;
  ctx.channels = 3;
  ctx.pool_uuid = "p";
  ctx.uri = "u";
  ctx.backup_time = 1700000000;
  ASSERT_TRUE(file_backup::save_dr_test_context("dr-def-1", ctx));
  File_DR_Test_Context back;
  ASSERT_TRUE(file_backup::load_dr_test_context("dr-def-1", back));
  EXPECT_EQ(back.dump(), ctx.dump());
  EXPECT_FALSE(file_backup::load_dr_test_context("dr-def-2", back));
}

}  // namespace
