#pragma once
// What every array element and collection member must be: a reference to a registered item of
// the kind it names, with its description and help set.

#include <gtest/gtest.h>

#include <string>

#include "ddc/host/relation.h"
#include "host/reference_host.h"

namespace ddc::test {

inline void ExpectSoundReference(const refhost::ReferenceHost& host, const host::DDMemberBase& member,
                                 const std::string& where) {
  ASSERT_TRUE(member.Item()) << where;
  EXPECT_TRUE(host.Find(member.Item()->Name(), member.Item()->Kind())) << where << ": " << member.Item()->Name();
  EXPECT_TRUE(member.Description() && member.Help()) << where << " leaves a text unset";
}

}  // namespace ddc::test
