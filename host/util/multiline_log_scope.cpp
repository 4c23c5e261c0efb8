/*
 * Keeps a per-thread flag that nested scopes OR together and each destructor restores, so an inner
 * scope never clears an outer mark.
 */
#include "host/util/multiline_log_scope.h"

namespace {

thread_local bool spans_lines_now = false;

}  // namespace

Multiline_Log_Scope::Multiline_Log_Scope(bool spans_lines) : previous_(spans_lines_now)
{
  spans_lines_now = spans_lines_now || spans_lines;
}

Multiline_Log_Scope::~Multiline_Log_Scope() { spans_lines_now = previous_; }

bool log_entry_spans_lines() { return spans_lines_now; }
