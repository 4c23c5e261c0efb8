#ifndef HOST_MTF_FILTER_H
#define HOST_MTF_FILTER_H

namespace MTF {

// Decides which entries the backup-set writer takes. A directory it refuses
// is left out with everything below it.
class IFilter {
public:
  virtual ~IFilter() {}

  virtual bool accept(const char* path, bool is_dir) const = 0;
};

}  // namespace MTF

#endif
