/*
 * Lays out the files of one backup set under a pool directory and converts between those files and
 * a single input: a 4-byte little-endian catalog length, the catalog, then the data file. use_pool
 * installs a lookup that resolves the fixed pool uuid to that directory, set_dir creates the
 * prefix's directories, and catalog_path and data_path name the two files inside them.
 */
#include "fuzz/support/set_files.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "host/mtf/mtf_name.h"
#include "host/mtf/pool_lookup.h"

namespace fuzz {

const char* const SET_POOL_UUID = "pool-1";
const char* const SET_BASE = "res-1";
const char* const SET_URI_PREFIX = "host-1/res-1/act-1";

namespace {

bool write_file(const std::string& path, const std::uint8_t* data, std::size_t size)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

bool read_file(const std::string& path, std::string& out)
{
  std::ifstream in(path, std::ios::binary);
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return static_cast<bool>(in) || in.eof();
}

}  // namespace

void use_pool(const std::string& pool)
{
  std::string const url = "file://" + pool;
  MTF::set_pool_lookup([url](const std::string& uuid, const std::string&, Pool_Info& info) {
    info.uuid = uuid;
    info.url = url;
    return uuid == SET_POOL_UUID;
  });
}

std::string set_dir(const std::string& pool)
{
  std::string dir = pool;
  std::string const prefix = std::string(SET_URI_PREFIX) + "/";
  // The prefix gets a trailing slash so every component, the last too, ends at one:
  // "host-1/res-1/act-1/" makes host-1, then host-1/res-1, then host-1/res-1/act-1 below the pool;
  // mkdir errors such as an existing directory are ignored.
  for (std::size_t from = 0, slash; (slash = prefix.find('/', from)) != std::string::npos; from = slash + 1) {
    dir += "/" + prefix.substr(from, slash - from);
    ::mkdir(dir.c_str(), 0700);
  }
  return dir;
}

std::string catalog_path(const std::string& pool)
{
  std::string name;
  MTF::cat_name(SET_BASE, SET_SEQ, 0, name);
  return set_dir(pool) + "/" + name;
}

std::string data_path(const std::string& pool)
{
  std::string name;
  MTF::mtf_name(SET_BASE, SET_SEQ, 0, name);
  return set_dir(pool) + "/" + name;
}

bool unpack_set(const std::uint8_t* data, std::size_t size, const std::string& pool)
{
  if (size < 4)
    return false;
  // data[3] is widened before the 24-bit shift; bytes 05 01 00 00 give 261.
  std::size_t const cat_size = data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::size_t>(data[3]) << 24;
  // size is at least 4 here, so size - 4 cannot wrap; whatever follows the catalog, possibly
  // nothing, is the data file.
  if (cat_size > size - 4)
    return false;
  return write_file(catalog_path(pool), data + 4, cat_size) &&
         write_file(data_path(pool), data + 4 + cat_size, size - 4 - cat_size);
}

bool pack_set(const std::string& pool, std::string& out)
{
  std::string cat, dat;
  if (!read_file(catalog_path(pool), cat) || !read_file(data_path(pool), dat))
    return false;
  std::size_t const n = cat.size();
  out.clear();
  for (int shift = 0; shift < 32; shift += 8)
    out += static_cast<char>((n >> shift) & 0xff);
  out += cat;
  out += dat;
  return true;
}

}  // namespace fuzz
