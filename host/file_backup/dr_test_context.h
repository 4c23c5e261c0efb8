#ifndef HOST_FILE_BACKUP_DR_TEST_CONTEXT_H
#define HOST_FILE_BACKUP_DR_TEST_CONTEXT_H

// Disaster-recovery tests: a restore job of that subtype restores the
// newest backup set of a minor resource, again and again, whenever a newer
// one has been committed. The backup server keeps, per job definition, the
// context of the last test that ran (which set it restored) and tells from
// it whether a newer set waits:
//
//   JSON-RPC "dr_test.context.load" {"definition_uuid"} -> CONTEXT, or {}
//   JSON-RPC "dr_test.context.save" {"definition_uuid", "context": CONTEXT}
//   JSON-RPC "dr_test.seqs" {"minor_resource_id", "pool_uuid" (may be ""),
//                            "context": CONTEXT} -> CONTEXT completed
//
// CONTEXT is one object with the field names below as keys.

#include <cstdint>
#include <string>

#include "host/json/value.h"

namespace file_backup {

struct File_DR_Test_Context {
  // True when the newest set is not the one the last test restored.
  bool update = false;
  // The seq of the full set that opened the newest set's chain.
  int incarnation = 0;
  // The newest set's seq.
  int seq = 0;
  std::string minor_resource_id;
  std::string host_uuid;
  // Channels of the chain's full set, as its data files are named.
  int channels = 0;
  std::string pool_uuid;
  // The newest set's uuid (its catalog id).
  std::string uuid;
  // Storage prefix of the chain's full set.
  std::string uri;
  std::int64_t backup_time = 0;

  json_spirit::Object dump() const;
  // Reads the keys present; false (logged) when one has another kind or a
  // number does not fit its field. Fields read before stay changed.
  bool load(const json_spirit::Object& obj);
};

// The context saved for `definition_id`. False when none was saved or the
// server cannot be reached; `ctx` is then untouched.
bool load_dr_test_context(const std::string& definition_id, File_DR_Test_Context& ctx);

// Saves `ctx` for `definition_id`, replacing an earlier one. False (logged)
// when the server did not store it.
bool save_dr_test_context(const std::string& definition_id, const File_DR_Test_Context& ctx);

// Completes `ctx` (the saved context, or a fresh one) from the newest
// online backup set of the minor resource, in the pool `pool_uuid` when it
// is not null: every field, "update" included. False (logged) when there
// is no such set or the server cannot be reached within max_seconds_retry;
// `ctx` is then untouched.
bool get_dr_test_seqs(const std::string& minor_resource_id, File_DR_Test_Context& ctx, int max_seconds_retry,
                      const char* pool_uuid);

}  // namespace file_backup

#endif
