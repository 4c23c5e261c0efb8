/*
 * Tests the builders that turn the servant's backup metadata into file, Hive and HBase backup-set
 * records, the stamping of a run's incarnation chain, and the dump and load round trip of a
 * record. check_builder runs one builder over a table of seq and channel counts, then compares the
 * piece names and the fields copied from the metadata. A second test gives numbers outside the
 * allowed range and expects a failed build with no pieces and a logged error. The last two tests
 * stamp full and incremental runs, and read a dumped HBase record back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hadoop/job/backup_set_commit.h"
#include "hadoop/job/utils.h"
#include "host/file_backup/file_catalog.h"
#include "tests/support/log_capture.h"

using json_spirit::Object;
using json_spirit::Value;

namespace {

// The metadata the backup servant returns, with `extra` members replacing
// the defaults ("seq" and "channels" absent unless given).
Object metadata(const Object& extra = {})
{
  // Defaults every builder reads; the expected fields in check_builder (uuid, minor_resource_name,
  // hash_algorithm, source_size, pool) come from these values.
  Object meta{{"uuid", "act-1"},         {"name", "nightly"},          {"definition_uuid", "def-1"},
              {"uid", "uid-1"},          {"host_uuid", "host-1"},      {"resource_uuid", "res-uuid"},
              {"minor_resource_id", "m-1"}, {"minor_resource_name", "warehouse"}, {"agent", "agent-1"},
              {"type", "full"},          {"source_size", 4096},        {"backup_set_size", 2048},
              {"uri", "host-1/m-1/act-1"}, {"host", "node-a"},         {"hash_algorithm", "xxh3-64"},
              {"pool_type", "file"},     {"multidevice", false},       {"encryption", "none"},
              {"pool_uuid", "pool-1"},   {"backup_set_storage_size", 1024}};
  // A key in `extra` overwrites the default of the same name; keys such as seq and channels are
  // added.
  for (const auto& m : extra)
    meta[m.first] = m.second;
  return meta;
}

// Returns the names in piece order, and expects every piece to have size 0 as the builder leaves
// it.
std::vector<std::string> piece_names(const Backup_Set& set)
{
  std::vector<std::string> names;
  for (const Backup_Piece& p : set.pieces) {
    EXPECT_EQ(p.size, 0);
    names.push_back(p.name);
  }
  return names;
}

// Every builder fills the same fields and names the pieces after the files
// the writer produced for that seq and channel count.
template <typename Set, typename Build>
void check_builder(Build build)
{
  struct Case {
    Object extra;
    std::vector<std::string> pieces;
  };
  // Names follow minor_resource_id.seq.channel: with no seq or channels, or with 0 or 1 channel,
  // there is one pair with channel 0. With seq 7 and 3 channels, channels are numbered 1 to 3, so
  // there are six names from m-1.7.1.mtf to m-1.7.3.cat. The largest 32-bit seq, 4294967295, is
  // kept whole.
  const Case cases[] = {
      {{}, {"m-1.0.0.mtf", "m-1.0.0.cat"}},
      {{{"seq", 7}, {"channels", 1}}, {"m-1.7.0.mtf", "m-1.7.0.cat"}},
      {{{"seq", 7}, {"channels", 3}},
       {"m-1.7.1.mtf", "m-1.7.1.cat", "m-1.7.2.mtf", "m-1.7.2.cat", "m-1.7.3.mtf", "m-1.7.3.cat"}},
      {{{"seq", 4294967295ll}, {"channels", 0}}, {"m-1.4294967295.0.mtf", "m-1.4294967295.0.cat"}},
  };
  for (const Case& c : cases) {
    Set set;
    ASSERT_TRUE(build(metadata(c.extra), set));
    EXPECT_EQ(piece_names(set), c.pieces);
    EXPECT_EQ(set.uuid, "act-1");
    EXPECT_EQ(set.set_uuid, "act-1");
    EXPECT_EQ(set.minor_resource_name, "warehouse");
    EXPECT_EQ(set.hash_algorithm, "xxh3-64");
    EXPECT_EQ(set.source_size, 4096);
    // The pool_uuid and backup_set_storage_size of the metadata become exactly one storage entry.
    ASSERT_EQ(set.storages.size(), 1u);
    EXPECT_EQ(set.storages[0].pool_uuid, "pool-1");
    EXPECT_EQ(set.storages[0].backup_set_storage_size, 1024);
  }
}

TEST(Commit_Builders, FieldsAndPieceNames)
{
  // Each builder is wrapped in a lambda of one signature, so check_builder can call it on its own
  // set type.
  check_builder<File_Backup_Set>(
      [](const Object& m, File_Backup_Set& s) { return file_backup::build_file_catalog(m, s); });
  check_builder<Hive_Backup_Set>([](const Object& m, Hive_Backup_Set& s) { return build_hive_catalog(m, s); });
  check_builder<HBase_Backup_Set>([](const Object& m, HBase_Backup_Set& s) { return build_hbase_catalog(m, s); });
}

// A seq or channel count that the record cannot hold, or more channels than
// the writer makes, would name pieces the writer never produced: the build
// fails instead of cutting the number or listing them.
TEST(Commit_Builders, NumbersThatDoNotFitFailTheBuild)
{
  struct Case {
    Object extra;
    const char* logged;
  };
  const char* const not_32_bits = "does not fit 32 bits";
  const char* const too_many = "is more than a set may have (256)";
  // 2^32, -1, the string "3" and 1.5 all fail the 32-bit check. 257 and 4294967295 fit 32 bits but
  // are over the 256-channel limit.
  const Case bad[] = {{{{"seq", 4294967296ll}}, not_32_bits},
                      {{{"seq", -1}}, not_32_bits},
                      {{{"channels", 4294967297ll}}, not_32_bits},
                      {{{"channels", "3"}}, not_32_bits},
                      {{{"seq", 1.5}}, not_32_bits},
                      {{{"channels", 257}}, too_many},
                      {{{"channels", 4294967295ll}}, too_many}};
  // Each case gets a new capture and a new set, so text or pieces left by an earlier case play no
  // part here.
  for (const Case& c : bad) {
    test_support::Log_Capture log;
    HBase_Backup_Set set;
    EXPECT_FALSE(build_hbase_catalog(metadata(c.extra), set));
    EXPECT_TRUE(set.pieces.empty());
    EXPECT_TRUE(log.contains(LM_ERROR, c.logged)) << log.text();
  }
}

// A full run starts its own chain: its incarnation is its own activity id and it has no parents.
// An incremental run takes the run's incarnation and has the last set as its only parent.
TEST(Commit_Builders, IncarnationChain)
{
  hadoop::Backup_Run_Facts run;
  run.activity_id = "act-2";
  run.incarnation = "act-0";
  run.last_uuid = "act-1";
  run.start_time = 1700000000;

  run.full = true;
  File_Backup_Set full;
  hadoop::stamp_backup_set(full, run);
  EXPECT_EQ(full.incarnation, "act-2");
  EXPECT_TRUE(full.parents.empty());
  EXPECT_EQ(full.start_time, 1700000000);
  EXPECT_GE(full.end_time, full.start_time);

  run.full = false;
  File_Backup_Set incremental;
  hadoop::stamp_backup_set(incremental, run);
  EXPECT_EQ(incremental.incarnation, "act-0");
  EXPECT_EQ(incremental.parents, std::vector<std::string>{"act-1"});
}

// What the catalog stores reads back into a record of the same kind.
TEST(Commit_Builders, RecordsRoundTrip)
{
  // seq 3 with 2 channels gives two pairs of pieces; the names must come out the same after the
  // load.
  HBase_Backup_Set set;
  ASSERT_TRUE(build_hbase_catalog(metadata({{"seq", 3}, {"channels", 2}}), set));
  set.parents = {"p-1"};
  set.extended_attrs["hbase_wal_max_ms_timestamp"] = 1700000000123ll;
  set.snapshot_tables.push_back({"ns", "t1", "snap-1", "/tmp/export/snap-1", "2026-01-01 00:00:00"});
  set.incr_hfiles.push_back({"ns", "t2", "/tmp/wal/t2", "1", "2"});
  Object row;
  set.dump(row);

  HBase_Backup_Set back;
  ASSERT_TRUE(back.load(Value(row)));
  EXPECT_EQ(back.seq, 3u);
  EXPECT_EQ(back.channels, 2u);
  EXPECT_EQ(back.parents, set.parents);
  EXPECT_EQ(back.wal_max_ms_timestamp(), 1700000000123ll);
  ASSERT_EQ(back.snapshot_tables.size(), 1u);
  EXPECT_EQ(back.snapshot_tables[0].snapshot_location_path, "/tmp/export/snap-1");
  ASSERT_EQ(back.incr_hfiles.size(), 1u);
  EXPECT_EQ(back.incr_hfiles[0].wal_bulk_output_path, "/tmp/wal/t2");
  EXPECT_EQ(piece_names(back), piece_names(set));

  // A seq that is not a number makes load return false and log an error.
  row["seq"] = "three";
  test_support::Log_Capture log;
  EXPECT_FALSE(HBase_Backup_Set().load(Value(row)));
  EXPECT_TRUE(log.contains(LM_ERROR, "Failed to load HBase_Backup_Set from JSON")) << log.text();
}

}  // namespace
