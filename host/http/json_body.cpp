/*
 * Converts between JSON text and json_spirit values through yajl. Parsing builds a yajl tree,
 * which from_tree walks recursively into a Value before the tree is freed; writing walks a Value
 * with to_gen, feeding a yajl generator whose buffer is copied out.
 */
#include "host/http/json_body.h"

#include <yajl/yajl_gen.h>
#include <yajl/yajl_tree.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

json_spirit::Value from_tree(yajl_val v)
{
  using namespace json_spirit;
  switch (v->type) {
  case yajl_t_string:
    return Value(std::string(YAJL_GET_STRING(v)));
  case yajl_t_number:
    if (YAJL_IS_INTEGER(v))
      return Value(static_cast<long long>(YAJL_GET_INTEGER(v)));
    // A number yajl does not mark as an integer, such as one above the long long range, stays
    // exact as unsigned 64-bit when it has no sign, point or exponent; 18446744073709551615 is
    // kept whole.
    if (v->u.number.r != nullptr && v->u.number.r[0] != '-' && std::strpbrk(v->u.number.r, ".eE") == nullptr)
      return Value(std::strtoull(v->u.number.r, nullptr, 10));
    return Value(YAJL_GET_DOUBLE(v));
  case yajl_t_object: {
    Object obj;
    for (std::size_t i = 0; i < v->u.object.len; ++i)
      obj[v->u.object.keys[i]] = from_tree(v->u.object.values[i]);
    return Value(std::move(obj));
  }
  case yajl_t_array: {
    Array arr;
    arr.reserve(v->u.array.len);
    for (std::size_t i = 0; i < v->u.array.len; ++i)
      arr.push_back(from_tree(v->u.array.values[i]));
    return Value(std::move(arr));
  }
  case yajl_t_true:
    return Value(true);
  case yajl_t_false:
    return Value(false);
  // JSON null, and any other node type, becomes a null Value.
  default:
    return Value();
  }
}

void gen_string(yajl_gen g, const char* s, std::size_t len)
{
  yajl_gen_string(g, reinterpret_cast<const unsigned char*>(s), len);
}

void to_gen(yajl_gen g, const json_spirit::Value& v)
{
  using namespace json_spirit;
  switch (v.type()) {
  case obj_type:
    yajl_gen_map_open(g);
    for (const auto& kv : v.get_obj()) {
      gen_string(g, kv.first.data(), kv.first.size());
      to_gen(g, kv.second);
    }
    yajl_gen_map_close(g);
    break;
  case array_type:
    yajl_gen_array_open(g);
    for (const auto& e : v.get_array())
      to_gen(g, e);
    yajl_gen_array_close(g);
    break;
  case str_type:
    gen_string(g, v.get_str().data(), v.get_str().size());
    break;
  // Secure strings are written out like plain ones.
  case secure_str_type:
    gen_string(g, v.get_secure_str().data(), v.get_secure_str().size());
    break;
  case bool_type:
    yajl_gen_bool(g, v.get_bool() ? 1 : 0);
    break;
  case int_type: {
    // Integers go out as decimal text, so unsigned 64-bit values above the long long range are
    // written exactly rather than through a double.
    std::string n = v.is_uint64() ? std::to_string(v.get_uint64()) : std::to_string(v.get_int64());
    yajl_gen_number(g, n.data(), n.size());
    break;
  }
  case real_type:
    yajl_gen_double(g, v.get_real());
    break;
  case null_type:
    yajl_gen_null(g);
    break;
  }
}

}  // namespace

bool json_body_parse(const std::string& text, json_spirit::Value& out)
{
  // No error buffer is asked for; on a parse failure out is left untouched.
  std::unique_ptr<yajl_val_s, void (*)(yajl_val)> tree(yajl_tree_parse(text.c_str(), nullptr, 0), yajl_tree_free);
  if (!tree)
    return false;
  out = from_tree(tree.get());
  return true;
}

std::string json_body_text(const json_spirit::Value& value)
{
  std::unique_ptr<yajl_gen_t, void (*)(yajl_gen)> g(yajl_gen_alloc(nullptr), yajl_gen_free);
  // An empty string when no generator can be made; generator errors are not checked.
  if (!g)
    return std::string();
  to_gen(g.get(), value);
  const unsigned char* buf = nullptr;
  std::size_t len = 0;
  yajl_gen_get_buf(g.get(), &buf, &len);
  // Copied before the generator and its buffer are freed.
  return std::string(reinterpret_cast<const char*>(buf), len);
}
