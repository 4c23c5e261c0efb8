// A damaged backup set under a whole restore job (`agent job` with the
// module's restore executor, the real servant, the backup-server peer and
// the fake cluster): the set's data file cut short, or one bit of a file's
// data flipped. The restore fails, names the damaged file, and leaves that
// file's existing copy at the target as it was; a file verified before the
// damage may be restored, and then whole. The set repaired, the same
// restore succeeds.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hadoop/common/agent_hadoop_errors.h"
#include "host/mtf/mtf_name.h"
#include "tests/hadoop/job/backup_job_fixture.h"
#include "tests/hadoop/servant/set_contents.h"

using agent_test::Agent_Job_Run;
using job_e2e::events_text;
using job_e2e::in_job_log;
using json_spirit::Object;
using json_spirit::Value;

namespace {

class Damaged_Set_Job : public job_e2e::Backup_Job_Cluster {
protected:
  void SetUp() override
  {
    for (const auto& file : files_)
      fs_.cluster().write_file(file.first, file.second);
    Agent_Job_Run const backup = run({backup_definition("b-damaged", "full")});
    ASSERT_EQ(backup.exit, 0) << backup.err;
    std::vector<Object> const sets = committed_sets();
    ASSERT_EQ(sets.size(), 1u);
    set_ = sets.front();
  }

  // The set's only data file in the pool.
  std::string data_file() const
  {
    std::string name;
    MTF::mtf_name(minor_resource_id_, static_cast<std::uint32_t>(set_.at("seq").get_uint64()), 0, name);
    return root_.root() + "/pool/" + set_.at("uri").get_str() + "/" + name;
  }

  Value restore_definition(const std::string& id, const std::string& location) const
  {
    Object const source{{"name", "HDFS"}, {"catalog_id", std::to_string(set_.at("catalog_id").get_int64())}};
    return Value(Object{{"id", id},
                        {"type", 2},
                        {"host_id", host_id_},
                        {"source", source},
                        {"options", Object{{"location", location}, {"existing", "overwrite"}}}});
  }

  // The damaged file, large enough that the damage lies well inside its
  // data; a small file the listing puts before it, and one after it.
  std::string const damaged_ = "/data/a/one";
  std::map<std::string, std::string> const files_{
      {"/data/a/before", "a small file before it"},
      {damaged_, servant_test::pattern(300000, 4)},
      {"/data/b/after", "a small file after it"},
  };
  Object set_;
};

TEST_F(Damaged_Set_Job, RestoreFailsNamingTheDamagedFileAndKeepsItsExistingCopy)
{
  std::string const path = data_file();
  std::string const intact = servant_test::read_bytes(path);
  std::size_t const inside = intact.find(files_.at(damaged_).substr(150000, 64));
  ASSERT_NE(inside, std::string::npos);
  int runs = 0;
  for (const servant_test::Damaged_Copy& c : servant_test::damaged_copies(intact, inside)) {
    SCOPED_TRACE(c.what);
    std::string const id = "r-damaged-" + std::to_string(++runs);
    servant_test::write_bytes(path, c.bytes);
    std::string const target = "/" + id;
    fs_.cluster().write_file(target + damaged_, "the existing copy");
    Agent_Job_Run const r = run({restore_definition(id, target)});
    EXPECT_EQ(r.exit, 1) << r.err;  // a crash would show as another status
    std::vector<std::string> const names = r.names(id);
    ASSERT_GE(names.size(), 2u) << r.err;
    EXPECT_EQ(names[names.size() - 2], "failure") << events_text(r);
    EXPECT_EQ(job_e2e::alerts_of(r, id),
              std::vector<std::string>{job_e2e::alert_text(AGENT_HADOOP_ERROR_FAILED_TO_RESTORE_DATA)})
        << events_text(r);
    EXPECT_TRUE(in_job_log(r, id, "Backup data of '" + damaged_ + "' is damaged in '" + path + "'."))
        << events_text(r);
    EXPECT_EQ(fs_.cluster().read_file(target + damaged_), "the existing copy");
    // What was restored before the damage is whole.
    for (const auto& file : files_) {
      if (file.first != damaged_ && fs_.cluster().exists(target + file.first)) {
        EXPECT_EQ(fs_.cluster().read_file(target + file.first), file.second) << file.first;
      }
    }
  }

  servant_test::write_bytes(path, intact);
  Agent_Job_Run const r = run({restore_definition("r-repaired", "/r-repaired")});
  ASSERT_EQ(r.exit, 0) << r.err;
  for (const auto& file : files_)
    EXPECT_EQ(fs_.cluster().read_file("/r-repaired" + file.first), file.second) << file.first;
}

}  // namespace
