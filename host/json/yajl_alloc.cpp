/*
 * Gives yajl allocation functions that store each block's size in a header in front of the
 * returned pointer, so that free can zero the block before releasing it. Realloc never grows in
 * place: it copies into a new block, then wipes and frees the old one. A single static table
 * serves every caller.
 */
#include "host/json/yajl_alloc.h"

#include <cstdlib>
#include <cstring>

#include "host/util/secure_memset.h"

namespace {

// Each block carries its size in front, so that free can wipe it.
struct alignas(std::max_align_t) Block_Header {
  std::size_t size;
};

void* wiping_malloc(void*, std::size_t size)
{
  auto* h = static_cast<Block_Header*>(std::malloc(sizeof(Block_Header) + size));
  if (h == nullptr)
    return nullptr;
  h->size = size;
  return h + 1;
}

void wiping_free(void*, void* p)
{
  if (p == nullptr)
    return;
  Block_Header* h = static_cast<Block_Header*>(p) - 1;
  secure_memset(p, 0, h->size);
  std::free(h);
}

void* wiping_realloc(void* ctx, void* p, std::size_t size)
{
  if (p == nullptr)
    return wiping_malloc(ctx, size);
  void* grown = wiping_malloc(ctx, size);
  // On failure the old block is left intact, as with realloc.
  if (grown == nullptr)
    return nullptr;
  std::size_t old_size = (static_cast<Block_Header*>(p) - 1)->size;
  std::memcpy(grown, p, old_size < size ? old_size : size);
  wiping_free(ctx, p);
  return grown;
}

yajl_alloc_funcs funcs = {wiping_malloc, wiping_realloc, wiping_free, nullptr};

}  // namespace

yajl_alloc_funcs* wiping_yajl_alloc_funcs() { return &funcs; }
