/*
 * Reads and writes the Hive_Info record as a JSON object through json_spirit's extract and insert
 * chains. load reads the keys in three chained passes and checks each port against 16 bits right
 * after it is read. It then loads the extended attributes from their nested object, and only after
 * that takes the new password. dump writes every field back under its own name, with the extended
 * attributes nested as their own dump.
 */
#include "hadoop/common/hive/hive_info.h"

#include <ace/Log_Msg.h>

#include <cstdint>
#include <exception>
#include <string>

#include "json_spirit/assign.h"
#include "json_spirit/extract.h"
#include "lumo/check.h"

namespace hive {

namespace {

// A port number that does not fit 16 bits names no port: cutting it would
// send the client to some other service.
std::uint16_t checked_port(const char* key, std::uint64_t number)
{
  // The check is made on the 64-bit number before narrowing, because the cast alone would wrap:
  // 65536 would become port 0, and 65546 would become port 10.
  if (number > 65535)
    throw json_spirit::Value_Error(std::string("'") + key + "' " + std::to_string(number) + " is above 65535");
  return static_cast<std::uint16_t>(number);
}

}  // namespace

bool Hive_Info::load(const json_spirit::Value& val)
{
  LUMO_CHECK_JSON_OBJECT(val, false);
  // Read into storage that is wiped, and stored only once the whole record
  // has loaded.
  secure_string new_password;
  const json_spirit::Object* attrs = nullptr;
  // These are seeded with the current values because "webhcat_port" is read without throwing. When
  // that key is missing, its number stays the field's present value (50111 on a fresh record) and
  // passes the check unchanged.
  std::uint64_t port_number = port;
  std::uint64_t webhcat_port_number = webhcat_port;
  try {
    json_spirit::extract_or_throw(val.get_obj())("uuid", uuid)("cluster_uuid", cluster_uuid, json_spirit::FG_NOTHROW)(
      "name", name, json_spirit::FG_NOTHROW)("host", host)("port", port_number);
    // A port that is too large throws here, inside the try, so the keys of the later passes are
    // never read for that record.
    port = checked_port("port", port_number);
    json_spirit::extract_or_throw(val.get_obj())("user", user)(
      "webhcat_port", webhcat_port_number, json_spirit::FG_NOTHROW);
    webhcat_port = checked_port("webhcat_port", webhcat_port_number);
    json_spirit::extract_or_throw(val.get_obj())("auth", auth)("password", new_password)("ssl", ssl)(
      "zookeeper", zookeeper)("zookeeper_quorum", zookeeper_quorum)("zookeeper_namespace", zookeeper_namespace)(
      "zookeeper_ssl", zookeeper_ssl)("extended_attrs", attrs);
  }
  catch (const std::exception& e) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load hive::Hive_Info from JSON: %s.\n"), e.what()));
    return false;
  }
  // This is reached only after the chain has read "extended_attrs" without throwing. A failure
  // here still leaves every plain field already overwritten with its new value.
  if (!extended_attrs.load(json_spirit::Value(*attrs))) {
    ACE_ERROR((LM_ERROR, ACE_TEXT("Failed to load extended_attrs.\n")));
    return false;
  }
  // The password is swapped in last, so any failed load keeps the old password. The old value
  // moves into new_password and is released with it when the function returns.
  password.swap(new_password);
  return true;
}

json_spirit::Object Hive_Info::dump() const
{
  json_spirit::Object obj;
  json_spirit::insert(obj)("uuid", uuid)("cluster_uuid", cluster_uuid)("name", name)("host", host)("port", port)(
    "webhcat_port", webhcat_port)("auth", auth)("user", user)("password", password)("ssl", ssl)(
    "zookeeper", zookeeper)("zookeeper_quorum", zookeeper_quorum)("zookeeper_namespace", zookeeper_namespace)(
    "zookeeper_ssl", zookeeper_ssl)("extended_attrs", extended_attrs.dump());
  return obj;
}

}  // namespace hive
