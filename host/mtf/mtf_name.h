#ifndef HOST_MTF_MTF_NAME_H
#define HOST_MTF_MTF_NAME_H

// Names of the two files that one channel of a backup set is stored in:
// "<base>.<seq>.<channel>.mtf" (data) and "<base>.<seq>.<channel>.cat"
// (catalog). A set of one channel uses channel 0, a set of N >= 2 channels
// channels 1..N. Bytes of the base other than letters, digits, '-' and '_'
// are written as %XX, so a name is always one harmless path component.

#include <cstdint>
#include <string>
#include <vector>

namespace MTF {

void mtf_name(const std::string& base, std::uint32_t seq, std::uint32_t channel, std::string& out);
void cat_name(const std::string& base, std::uint32_t seq, std::uint32_t channel, std::string& out);

// The channel indexes of a set of `channels` channels: 0..0 for 0 or 1,
// 1..N otherwise.
inline std::uint32_t first_channel_index(std::uint32_t channels) { return channels >= 2 ? 1 : 0; }
inline std::uint32_t last_channel_index(std::uint32_t channels) { return channels >= 2 ? channels : 0; }

// Every file of a set, in the order the catalog lists them: per channel
// index (first to last) its data file, then its catalog file. `files` is
// replaced. False, and `files` empty, for more channels than a set may
// have (format::MAX_CHANNELS): the writer made no such set.
bool set_file_names(const std::string& base, std::uint32_t seq, std::uint32_t channels,
                    std::vector<std::string>& files);

}  // namespace MTF

#endif
