#ifndef HOST_HTTP_HTTP_FILE_URI_MAP_H
#define HOST_HTTP_HTTP_FILE_URI_MAP_H

// Which local directory serves the files under a URI path, in a process that
// serves uploads (the backup server keeps operator uploads under
// "/v5/hadoop/upload_file"). Entries are registered at start-up and live as
// long as the map, so a found entry may be kept.

#include <map>
#include <memory>
#include <mutex>
#include <string>

struct HTTP_File_URI_Entry {
  explicit HTTP_File_URI_Entry(std::string dir) : dir_(std::move(dir)) {}
  std::string dir_;
};

template <class ENTRY>
class HTTP_URI_Map_T {
public:
  // The entry of exactly that URI path, or NULL.
  const ENTRY* find(const std::string& key) const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second.get();
  }

  // Adds an entry; false when the key already has one (the old entry stays).
  bool bind(const std::string& key, std::unique_ptr<ENTRY> entry)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.emplace(key, std::move(entry)).second;
  }

private:
  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<ENTRY>> entries_;
};

class HTTP_File_URI_Map : public HTTP_URI_Map_T<HTTP_File_URI_Entry> {
public:
  static HTTP_File_URI_Map* instance();
};

#endif
