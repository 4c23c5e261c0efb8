#ifndef HOST_MTF_FS_PATH_CONVERTERS_H
#define HOST_MTF_FS_PATH_CONVERTERS_H

// The host's converters. Each factory takes the previous converter last
// (empty for none) and returns the new link, or an empty pointer with errno
// ENOMEM. Converters that take a `location` act only on the part of the path
// below it (the path as it was backed up) and leave the location itself
// alone; a path that does not lie under the location is taken whole.

#include <cstddef>
#include <map>
#include <set>
#include <string>

#include "host/mtf/fs/path_converter.h"

namespace MTF_FS {

typedef std::map<std::string, std::string> Transform_Map_Type;

// Changes nothing and accepts everything.
IPath_Converter_var create_dummy_path_converter();

// Skips an entry whose path holds one of the characters.
IPath_Converter_var create_skip_invalid_path_converter(const std::set<char>& chars,
                                                       const IPath_Converter_var& pre);

// Removes the characters from every component (separator `sep`); an entry
// left with an empty component is skipped.
IPath_Converter_var create_erase_invalid_char_converter(const std::set<char>& chars, char sep,
                                                        const IPath_Converter_var& pre);

// Replaces each character by its escape text ({':' -> "%3A"}).
IPath_Converter_var create_escape_invalid_char_converter(
    const std::map<char, std::string>& escapes, const IPath_Converter_var& pre);

// Drops the first `n` components below the location; an entry with no more
// than `n` components there is skipped.
IPath_Converter_var create_strip_components_path_converter(const std::string& location,
                                                           std::size_t n,
                                                           const IPath_Converter_var& pre);

// Rewrites the path below the location by the longest matching source
// prefix (component-wise) of the map into its target prefix; paths no
// prefix matches stay. With `under_location` the result stays below the
// location, otherwise the target prefix replaces the location too.
IPath_Converter_var create_transform_path_converter(const std::string& location,
                                                    const Transform_Map_Type& map,
                                                    bool under_location,
                                                    const IPath_Converter_var& pre);

// Skips an entry with a component longer than `max_name` or a path longer
// than `max_path` characters.
IPath_Converter_var create_skip_too_long_path_converter(std::size_t max_name,
                                                        std::size_t max_path, char sep,
                                                        const IPath_Converter_var& pre);

}  // namespace MTF_FS

#endif
