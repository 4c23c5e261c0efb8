/*
 * Builds the host's restore path converters. Each class applies one rule in convert_i, which
 * Chain_Path_Converter runs only after the predecessor accepts the path, and each factory wraps a
 * nothrow allocation in make_converter. Rules that take a location use below_location to find
 * where the backed-up part of the path begins, and split to cut it into components.
 */
#include "host/mtf/fs/path_converters.h"

#include <ace/Log_Msg.h>

#include <cerrno>
#include <new>
#include <vector>

#include "host/mtf/fs/chain_path_converter.h"
#include "host/mtf/target_path.h"

namespace MTF_FS {

namespace {

using MTF::without_trailing_separators;

// Offset of the part of `path` below `location` (component-wise), or 0 when
// the path does not lie under it.
std::size_t below_location(const std::string& path, const std::string& location)
{
  // An empty or root location puts the whole path below it, at offset 0.
  if (location.empty() || location == "/")
    return 0;
  if (path.compare(0, location.size(), location) != 0)
    return 0;
  // The match is component-wise: location "/a/b" gives 4 for "/a/b/c" or "/a/b", but 0 for
  // "/a/bc".
  if (path.size() == location.size() || path[location.size()] == '/')
    return location.size();
  return 0;
}

std::vector<std::string> split(const std::string& text, char sep)
{
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(sep, start);
    if (end == std::string::npos)
      end = text.size();
    // Empty parts are dropped, so "/a//b/" splits into {"a", "b"}.
    if (end > start)
      parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

template <typename T, typename... Args>
IPath_Converter_var make_converter(Args&&... args)
{
  T* p = new (std::nothrow) T(std::forward<Args>(args)...);
  // On failure the returned pointer is empty and errno says why, as the factories promise.
  if (p == nullptr)
    errno = ENOMEM;
  return IPath_Converter_var(p);
}

class Dummy_Converter : public IPath_Converter {
public:
  MTF::Error_Code convert(std::string&, std::int64_t, bool) const override { return MTF::E_OK; }
};

class Skip_Invalid_Converter : public Chain_Path_Converter<Skip_Invalid_Converter> {
public:
  Skip_Invalid_Converter(const std::set<char>& chars, const IPath_Converter_var& pre)
    : Chain_Path_Converter(pre), chars_(chars)
  {
  }

  MTF::Error_Code convert_i(std::string& path, std::int64_t, bool) const
  {
    // The whole path, location included, is searched.
    for (char c : path) {
      if (chars_.count(c) != 0) {
        ACE_DEBUG((LM_WARNING, "Skip '%s': it holds the character '%c'.\n", path.c_str(), c));
        return MTF::E_SKIP;
      }
    }
    return MTF::E_OK;
  }

private:
  std::set<char> chars_;
};

class Erase_Invalid_Converter : public Chain_Path_Converter<Erase_Invalid_Converter> {
public:
  Erase_Invalid_Converter(const std::set<char>& chars, char sep, const IPath_Converter_var& pre)
    : Chain_Path_Converter(pre), chars_(chars), sep_(sep)
  {
  }

  MTF::Error_Code convert_i(std::string& path, std::int64_t, bool) const
  {
    std::string out;
    out.reserve(path.size());
    bool erased = false;
    for (char c : path) {
      // The separator is never erased, even when it is among the characters, so the components
      // keep their boundaries.
      if (c != sep_ && chars_.count(c) != 0) {
        erased = true;
        continue;
      }
      out.push_back(c);
    }
    if (!erased)
      return MTF::E_OK;
    // A component made only of refused characters has no name left.
    std::string doubled(2, sep_);
    // An emptied component shows as two separators in a row, an empty result or a trailing
    // separator. For example, "/a/::/b" with ':' refused becomes "/a//b" and is skipped.
    if (out.find(doubled) != std::string::npos || out.empty() || out.back() == sep_) {
      ACE_DEBUG((LM_WARNING, "Skip '%s': a name is made only of invalid characters.\n",
                 path.c_str()));
      return MTF::E_SKIP;
    }
    // The path changes only when something was erased and no component was emptied.
    path.swap(out);
    return MTF::E_OK;
  }

private:
  std::set<char> chars_;
  char sep_;
};

class Escape_Invalid_Converter : public Chain_Path_Converter<Escape_Invalid_Converter> {
public:
  Escape_Invalid_Converter(const std::map<char, std::string>& escapes,
                           const IPath_Converter_var& pre)
    : Chain_Path_Converter(pre), escapes_(escapes)
  {
  }

  MTF::Error_Code convert_i(std::string& path, std::int64_t, bool) const
  {
    std::string out;
    out.reserve(path.size());
    // Characters without an escape are copied as they are; the result is always accepted.
    for (char c : path) {
      auto it = escapes_.find(c);
      if (it == escapes_.end())
        out.push_back(c);
      else
        out += it->second;
    }
    path.swap(out);
    return MTF::E_OK;
  }

private:
  std::map<char, std::string> escapes_;
};

class Strip_Components_Converter : public Chain_Path_Converter<Strip_Components_Converter> {
public:
  Strip_Components_Converter(const std::string& location, std::size_t n,
                             const IPath_Converter_var& pre)
    : Chain_Path_Converter(pre), location_(without_trailing_separators(location)), n_(n)
  {
  }

  MTF::Error_Code convert_i(std::string& path, std::int64_t, bool) const
  {
    // A path not under the location gives offset 0, so all its components count.
    std::size_t off = below_location(path, location_);
    // substr(off) keeps the leading '/' of the part below the location; split drops it.
    std::vector<std::string> parts = split(path.substr(off), '/');
    // With location "/r" and path "/r/a/b/c", n 1 gives "/r/b/c", while n 3 or more skips the
    // entry.
    if (parts.size() <= n_)
      return MTF::E_SKIP;
    std::string out = path.substr(0, off);
    // Components are rejoined with '/', so empty ones in the original disappear.
    for (std::size_t i = n_; i < parts.size(); ++i)
      out += "/" + parts[i];
    path.swap(out);
    return MTF::E_OK;
  }

private:
  std::string location_;
  std::size_t n_;
};

class Transform_Converter : public Chain_Path_Converter<Transform_Converter> {
public:
  Transform_Converter(const std::string& location, const Transform_Map_Type& map,
                      bool under_location, const IPath_Converter_var& pre)
    : Chain_Path_Converter(pre), location_(without_trailing_separators(location)),
      under_location_(under_location)
  {
    // Keys and targets are normalized once here, so lookups compare them without trailing
    // separators.
    for (const auto& kv : map)
      map_[without_trailing_separators(kv.first)] = without_trailing_separators(kv.second);
  }

  MTF::Error_Code convert_i(std::string& path, std::int64_t, bool) const
  {
    std::size_t off = below_location(path, location_);
    std::string rel = path.substr(off);
    const std::pair<const std::string, std::string>* best = nullptr;
    for (const auto& kv : map_) {
      const std::string& from = kv.first;
      // "/" matches every path; any other source must match whole leading components of the part
      // below the location.
      bool match = from == "/" ||
                   (rel.compare(0, from.size(), from) == 0 &&
                    (rel.size() == from.size() || rel[from.size()] == '/'));
      // The longest matching source wins; map keys are unique, so no two candidates tie.
      if (match && (best == nullptr || from.size() > best->first.size()))
        best = &kv;
    }
    if (best == nullptr)
      return MTF::E_OK;
    // With a root source, the whole relative path is kept as the rest.
    std::string rest = best->first == "/" ? rel : rel.substr(best->first.size());
    // A root target adds no prefix, so the rest follows the location directly.
    std::string to = best->second == "/" ? std::string() : best->second;
    if (!to.empty() && to.front() != '/')
      to.insert(0, "/");
    // With location "/r", map {"/a": "/x"} and path "/r/a/b", the rest is "/b", giving "/r/x/b"
    // with under_location and "/x/b" without.
    std::string out = (under_location_ ? path.substr(0, off) : std::string()) + to + rest;
    // Mapping a whole path onto root without the location would leave nothing, so root is used
    // instead.
    if (out.empty())
      out = "/";
    path.swap(out);
    return MTF::E_OK;
  }

private:
  std::string location_;
  Transform_Map_Type map_;
  bool under_location_;
};

class Skip_Too_Long_Converter : public Chain_Path_Converter<Skip_Too_Long_Converter> {
public:
  Skip_Too_Long_Converter(std::size_t max_name, std::size_t max_path, char sep,
                          const IPath_Converter_var& pre)
    : Chain_Path_Converter(pre), max_name_(max_name), max_path_(max_path), sep_(sep)
  {
  }

  MTF::Error_Code convert_i(std::string& path, std::int64_t, bool) const
  {
    // The limit applies to the full path, location included.
    if (path.size() > max_path_) {
      ACE_DEBUG((LM_WARNING, "Skip '%s': the path is longer than %B characters.\n", path.c_str(),
                 static_cast<ACE_UINT64>(max_path_)));
      return MTF::E_SKIP;
    }
    // Components come from split, so empty ones between doubled separators are never measured.
    for (const std::string& name : split(path, sep_)) {
      if (name.size() > max_name_) {
        ACE_DEBUG((LM_WARNING, "Skip '%s': a name is longer than %B characters.\n",
                   path.c_str(), static_cast<ACE_UINT64>(max_name_)));
        return MTF::E_SKIP;
      }
    }
    return MTF::E_OK;
  }

private:
  std::size_t max_name_;
  std::size_t max_path_;
  char sep_;
};

}  // namespace

IPath_Converter_var create_dummy_path_converter()
{
  return make_converter<Dummy_Converter>();
}

IPath_Converter_var create_skip_invalid_path_converter(const std::set<char>& chars,
                                                       const IPath_Converter_var& pre)
{
  return make_converter<Skip_Invalid_Converter>(chars, pre);
}

IPath_Converter_var create_erase_invalid_char_converter(const std::set<char>& chars, char sep,
                                                        const IPath_Converter_var& pre)
{
  return make_converter<Erase_Invalid_Converter>(chars, sep, pre);
}

IPath_Converter_var create_escape_invalid_char_converter(
    const std::map<char, std::string>& escapes, const IPath_Converter_var& pre)
{
  return make_converter<Escape_Invalid_Converter>(escapes, pre);
}

IPath_Converter_var create_strip_components_path_converter(const std::string& location,
                                                           std::size_t n,
                                                           const IPath_Converter_var& pre)
{
  return make_converter<Strip_Components_Converter>(location, n, pre);
}

IPath_Converter_var create_transform_path_converter(const std::string& location,
                                                    const Transform_Map_Type& map,
                                                    bool under_location,
                                                    const IPath_Converter_var& pre)
{
  // The map is copied and normalized in the constructor, so later changes to the caller's map have
  // no effect.
  return make_converter<Transform_Converter>(location, map, under_location, pre);
}

IPath_Converter_var create_skip_too_long_path_converter(std::size_t max_name,
                                                        std::size_t max_path, char sep,
                                                        const IPath_Converter_var& pre)
{
  return make_converter<Skip_Too_Long_Converter>(max_name, max_path, sep, pre);
}

}  // namespace MTF_FS
