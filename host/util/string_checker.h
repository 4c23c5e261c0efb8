#ifndef HOST_UTIL_STRING_CHECKER_H
#define HOST_UTIL_STRING_CHECKER_H

// Tests of what a text is written as. Only the kinds some caller needs are
// known; any other kind is false.

class String_Checker {
public:
  enum Kind {
    // A numeric IPv4 or IPv6 address ("10.0.0.1", "::1"), not a host name.
    IP_ADDRESS = 13
  };

  // False for a null text and for kinds not listed above.
  static bool check(const char* text, int kind);
};

#endif
