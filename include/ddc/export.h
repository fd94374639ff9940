#pragma once
// The loadable library is built with hidden visibility: only what carries DDC_EXPORT is
// visible to a host that loads it.

#define DDC_EXPORT __attribute__((visibility("default")))
