/*
 * One process-wide map, created on the first call, as function-local statics are.
 */
#include "host/http/http_file_uri_map.h"

HTTP_File_URI_Map* HTTP_File_URI_Map::instance()
{
  static HTTP_File_URI_Map map;
  return &map;
}
