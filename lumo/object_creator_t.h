#ifndef LUMO_OBJECT_CREATOR_T_H
#define LUMO_OBJECT_CREATOR_T_H

// The host's creator base, for the module's creators.
#include "host/json/object_creator.h"

#endif
