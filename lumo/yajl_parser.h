#ifndef LUMO_YAJL_PARSER_H
#define LUMO_YAJL_PARSER_H

// The host's parser base, for the module's parsers.
#include "host/json/yajl_parser.h"

#endif
