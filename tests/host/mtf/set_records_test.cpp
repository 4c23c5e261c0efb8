// The records around the backup-set writer and reader: the packed catalog
// summary, buffers, storage options, pool descriptions, names, metadata,
// filters and pool lookups.

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>

#include "backup_set/backup_set_items.h"
#include "backup_set/file_metadata.h"
#include "backup_set/pool_info.h"
#include "client_io/client_io_base.h"
#include "host/file_backup/make_filter.h"
#include "host/json/json_file.h"
#include "host/mtf/compression_name.h"
#include "host/mtf/format/summary.h"
#include "host/mtf/mtf_name.h"
#include "host/mtf/pool_lookup.h"
#include "mtf_backup/mtf_buffer.h"
#include "mtf_backup/mtf_cat_summary.h"
#include "mtf_backup/mtf_compression_type.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

// The summary's 64-bit fields sit at offsets 6 and 14; read at every
// misalignment of the record itself.
TEST(Set_Records, CatSummaryReadsPackedFieldsAtAnyAddress)
{
  // Shifts 0 through 7 put the record at every offset modulo 8, so each 64-bit field is read at
  // every misalignment; the 16 spare bytes in raw keep the record in bounds even at shift 7.
  for (std::size_t shift = 0; shift < 8; ++shift) {
    // The packed record (byte-aligned) placed at every offset of a buffer.
    alignas(16) unsigned char raw[MTF_CAT_SUMMARY::SIZE + 16] = {};
    MTF_CAT_SUMMARY* rec = reinterpret_cast<MTF_CAT_SUMMARY*>(raw + shift);
    const unsigned char total[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    const unsigned char inc[8] = {0x01, 0, 0, 0, 0, 0, 0, 0x80};
    std::memcpy(rec->bytes + 6, total, 8);
    std::memcpy(rec->bytes + 14, inc, 8);
    // The getters read little-endian: bytes 0x11 up to 0x88 in order give 0x8877665544332211. inc
    // sets both the lowest and the highest bit, so a wrong byte order or a lost top byte would
    // show.
    EXPECT_EQ(MTF_CAT_SUMMARY::Total_Size::get(rec->bytes), 0x8877665544332211ull) << shift;
    EXPECT_EQ(MTF_CAT_SUMMARY::Inc_Size::get(rec->bytes), 0x8000000000000001ull) << shift;
  }

  // Through Cat_Summary, copied from bytes at an odd offset.
  MTF::format::Summary_Counts c;
  c.total_size = 0x0102030405060708ull;
  c.inc_size = 42;
  c.storage_size = 7;
  c.files = 3;
  c.big_files = 1;
  c.dirs = 2;
  MTF_CAT_SUMMARY packed;
  MTF::format::fill_summary(packed, c);
  // Copying the packed bytes through a buffer at offset 3 and into Cat_Summary's record shows that
  // the record is plain bytes, and that memcpy carries every field across.
  unsigned char odd[MTF_CAT_SUMMARY::SIZE + 3];
  std::memcpy(odd + 3, packed.bytes, sizeof packed.bytes);
  MTF::Cat_Summary summary;
  std::memcpy(summary.record().bytes, odd + 3, MTF_CAT_SUMMARY::SIZE);
  // 99 differs from the packed storage_size of 7, so the check below tells which of the two fields
  // the getter returns.
  summary.storage_size(99);
  EXPECT_EQ(summary.total_size(), 0x0102030405060708ull);
  EXPECT_EQ(summary.inc_size(), 42u);
  // The separate field, not the packed one.
  EXPECT_EQ(summary.storage_size(), 99u);
  // fill_summary sets the length field to 96. The small-file count is files minus big_files, so 3
  // − 1 gives 2.
  EXPECT_EQ(MTF_CAT_SUMMARY::Length::get(packed.bytes), 96u);
  EXPECT_EQ(MTF_CAT_SUMMARY::Small_File_Count::get(packed.bytes), 2u);
  EXPECT_TRUE(MTF::format::summary_valid(packed));
  // Flipping one bit of byte 50 makes summary_valid fail, so validity depends on that byte's
  // content.
  packed.bytes[50] ^= 1;
  EXPECT_FALSE(MTF::format::summary_valid(packed));
}

TEST(Set_Records, BufferIsAlignedAndCountsUsedBytes)
{
  // An alignment of 1 is met by any address; 8 and 64 check that addr() is rounded up to the
  // requested boundary.
  for (std::uint8_t align : {1, 8, 64}) {
    MTF::Buffer buf(1000, align);
    EXPECT_EQ(buf.size(), 1000u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buf.addr()) % align, 0u);
    // The used count is kept apart from the capacity: 17 is recorded while size() stays 1000.
    buf.used_size(17);
    EXPECT_EQ(buf.used_size(), 17u);
  }
}

TEST(Set_Records, ClientOptionsCopyEveryField)
{
  Client_IO_Base::Options o;
  EXPECT_EQ(o.max_seconds_retry, 600u);
  EXPECT_EQ(o.v5t_access_mode, Client_IO_Base::V5T_Access_Auto);
  o.overwrite = true;
  o.rate_limits.dest_rate_limits.emplace_back(1, 2, 3);
  o.compression_method = COMPR_LZOP;
  o.key[63] = 9;
  o.key_len = 64;
  o.iv[15] = 4;
  o.server_side_dedup = true;
  o.secret_key = "s3cr3t";
  o.v5t_access_mode = Client_IO_Base::V5T_Access_RPC;
  o.node_addresses[2] = "10.0.0.2";
  // Setting the same extra option twice keeps the later value, as the check for "v2" below
  // expects.
  o.set_extra_option("X-Head", "v1");
  o.set_extra_option("X-Head", "v2");
  o.scan_initiators.push_back("i");
  Client_IO_Base::Options copy;
  copy = o;
  EXPECT_TRUE(copy.overwrite);
  EXPECT_EQ(copy.rate_limits.dest_rate_limits.size(), 1u);
  EXPECT_EQ(copy.compression_method, COMPR_LZOP);
  EXPECT_EQ(copy.key[63], 9);
  EXPECT_EQ(copy.iv[15], 4);
  EXPECT_TRUE(copy.server_side_dedup);
  EXPECT_EQ(copy.secret_key, "s3cr3t");
  EXPECT_EQ(copy.v5t_access_mode, Client_IO_Base::V5T_Access_RPC);
  EXPECT_EQ(copy.node_addresses.at(2), "10.0.0.2");
  EXPECT_EQ(copy.extra_options.at("X-Head"), "v2");
  EXPECT_EQ(Client_IO_Base::Options(o).scan_initiators.size(), 1u);
}

TEST(Set_Records, FreshPoolInfoAndItems)
{
  Pool_Info p;
  EXPECT_TRUE(p.device_exists);
  EXPECT_FALSE(p.multidevice || p.server_side_encryption || p.s3_enabled);
  EXPECT_EQ(p.cipher, ENCRYPTION_NONE);
  EXPECT_TRUE(p.uuid.empty() && p.url.empty() && p.ext_attrs.empty() && p.node_addrs.empty());
  backup_set::Snapshot_Table t;
  t.snapshot = "s1";
  backup_set::Snapshot_Table moved(std::move(t));
  EXPECT_EQ(moved.snapshot, "s1");
  EXPECT_TRUE(backup_set::Incr_HFile().wal_end_time.empty());
}

TEST(Set_Records, CompressionNameTable)
{
  struct Row {
    const char* name;
    Compression_Method value;
    std::uint16_t mtf;
  };
  // "auto" keeps its own name in both directions but maps to the ZSTD method in the set format.
  const Row rows[] = {{"none", COMPR_NONE, MTF_COMPRESSION_NONE},
                      {"auto", COMPR_AUTO, MTF_COMPRESSION_ZSTD},
                      {"lzop", COMPR_LZOP, MTF_COMPRESSION_LZOP},
                      {"zstd", COMPR_ZSTD, MTF_COMPRESSION_ZSTD}};
  for (const Row& r : rows) {
    EXPECT_EQ(compression_name_to_value(r.name, static_cast<int>(std::strlen(r.name))), r.value);
    EXPECT_STREQ(compression_value_to_name(r.value), r.name);
    EXPECT_EQ(compression_to_mtf(r.value), r.mtf);
  }
  // Lookup compares only the given length, so "zstdx" with length 4 matches "zstd". Matching is
  // case-sensitive. A null name and an unknown name both give COMPR_NONE, and an unknown value has
  // no name.
  EXPECT_EQ(compression_name_to_value("zstdx", 4), COMPR_ZSTD);
  EXPECT_EQ(compression_name_to_value("ZSTD", 4), COMPR_NONE);
  EXPECT_EQ(compression_name_to_value(nullptr, 4), COMPR_NONE);
  EXPECT_EQ(compression_value_to_name(static_cast<Compression_Method>(9)), nullptr);
}

TEST(Set_Records, SetFileNamesAreSingleHarmlessComponents)
{
  std::string out;
  // Names take the form base.seq.channel.ext.
  MTF::mtf_name("res-1_A", 7, 0, out);
  EXPECT_EQ(out, "res-1_A.7.0.mtf");
  MTF::cat_name("res-1_A", 7, 3, out);
  EXPECT_EQ(out, "res-1_A.7.3.cat");
  // Dots, slashes, spaces and the percent sign itself are percent-encoded, so "../" in the base
  // cannot add a path component.
  MTF::mtf_name("../x/y z%", 1, 2, out);
  EXPECT_EQ(out, "%2E%2E%2Fx%2Fy%20z%25.1.2.mtf");
  // A single channel is numbered 0, while three channels are numbered 1 through 3.
  EXPECT_EQ(MTF::first_channel_index(0), 0u);
  EXPECT_EQ(MTF::last_channel_index(1), 0u);
  EXPECT_EQ(MTF::first_channel_index(3), 1u);
  EXPECT_EQ(MTF::last_channel_index(3), 3u);
}

TEST(Set_Records, SetFileNamesStopAtTheChannelLimit)
{
  std::vector<std::string> files{"stale"};
  // 256 channels give 512 names, one .mtf and one .cat each. The stale entry is replaced, not
  // appended to: the first name is channel 1's data file and the last is channel 256's catalog.
  ASSERT_TRUE(MTF::set_file_names("r", 2, 256, files));
  ASSERT_EQ(files.size(), 512u);
  EXPECT_EQ(files.front(), "r.2.1.mtf");
  EXPECT_EQ(files.back(), "r.2.256.cat");
  // 257 is one past the limit, and the largest uint32 count is refused too. On refusal the vector
  // is left empty, not holding the stale entry.
  for (std::uint32_t channels : {257u, 4294967295u}) {
    files = {"stale"};
    EXPECT_FALSE(MTF::set_file_names("r", 2, channels, files)) << channels;
    EXPECT_TRUE(files.empty()) << channels;
  }
}

TEST(Set_Records, MetadataSettersKeepTheDocument)
{
  file_backup::File_Metadata m;
  m.set("uri", "host/res/act");
  m.set_source_size(10);
  m.set_backup_set_size(20);
  m.set_backup_set_storage_size(30);
  m.set_end_time("2024-01-02 03:04:05");
  // Every setter, the generic set() and the typed ones alike, writes a key into the one JSON
  // object that val() returns.
  const json_spirit::Object& o = m.val().get_obj();
  EXPECT_EQ(json_spirit::object_get_str_or_throw(o, "uri"), "host/res/act");
  EXPECT_EQ(json_spirit::object_get_int64_or_throw(o, "source_size"), 10);
  EXPECT_EQ(json_spirit::object_get_int64_or_throw(o, "backup_set_size"), 20);
  EXPECT_EQ(json_spirit::object_get_int64_or_throw(o, "backup_set_storage_size"), 30);
  EXPECT_EQ(json_spirit::object_get_str_or_throw(o, "end_time"), "2024-01-02 03:04:05");
}

TEST(Set_Records, FilterPatterns)
{
  std::unique_ptr<MTF::IFilter> f;
  {
    // The capture keeps whatever the refused empty pattern logs out of the test output, and f
    // stays null.
    test_support::Log_Capture log;
    EXPECT_FALSE(file_backup::make_filter({""}, {}, f));
    EXPECT_EQ(f, nullptr);
  }
  ASSERT_TRUE(file_backup::make_filter({"*._COPYING_", "/data/tmp*"}, {}, f));
  EXPECT_FALSE(f->accept("/data/a/x._COPYING_", false));
  EXPECT_TRUE(f->accept("/data/a/x", false));
  // "/data/tmp*" excludes the directory itself and every path below it, however deep; the second
  // argument is true for directory paths.
  EXPECT_FALSE(f->accept("/data/tmp", true));
  EXPECT_FALSE(f->accept("/data/tmp/deep/file", false));
  // Lists serve as well as vectors.
  const std::list<std::string> exclusion(1, "*.tmp");
  const std::list<std::string> inclusion;
  ASSERT_TRUE(file_backup::make_filter(exclusion, inclusion, f));
  EXPECT_FALSE(f->accept("/data/x.tmp", false));
  // With only an inclusion list, files must match it. A directory is accepted anyway, so a walk
  // can still reach matching files beneath it.
  ASSERT_TRUE(file_backup::make_filter({}, {"*.csv"}, f));
  EXPECT_TRUE(f->accept("/data/a.csv", false));
  EXPECT_FALSE(f->accept("/data/a.txt", false));
  EXPECT_TRUE(f->accept("/data/dir", true));
}

TEST(Set_Records, PoolUrls)
{
  struct Row {
    const char* url;
    bool ok;
    const char* dir;
  };
  const Row rows[] = {{"file:///srv/pool", true, "/srv/pool"},
                      {"file://localhost/srv/p%20q", true, "/srv/p q"},
                      {"file://srv/pool", false, ""},
                      {"mtf://127.0.0.1:8080/srv/pool", true, "/srv/pool"},
                      {"v5ts://node/srv/pool", true, "/srv/pool"},
                      {"lanfree://node/srv/p%2Fq", true, "/srv/p/q"},
                      {"http://node/srv/pool", false, ""},
                      {"mtf://node", false, ""},
                      {"file:///a%00b", false, ""},
                      {"file:///a%2", false, ""}};
  for (const Row& r : rows) {
    std::string dir;
    EXPECT_EQ(MTF::pool_url_to_dir(r.url, dir), r.ok) << r.url;
    // dir is compared only on success; after a refused URL its content is not checked.
    if (r.ok) {
      EXPECT_EQ(dir, r.dir);
    }
  }
}

}  // namespace
