// A client reaches its own server object only: the object keys of the others
// cannot be derived from its own.
#include <omniORB4/CORBA.h>
// The IOR's parts, after the ORB's own header.
#include <omniORB4/IIOP.h>
#include <omniORB4/omniIOR.h>
#include <omniORB4/omniObjRef.h>

#include <cstdio>
#include <string>

#include "server_fixture.h"

namespace dravel::corba_test {
namespace {

std::string ObjectKeyOf(CORBA::Object_ptr object) {
  omniIOR* ior = object->_PR_getobj()->_getIOR();
  IIOP::ProfileBody body;
  IIOP::unmarshalProfile(ior->iopProfiles()[0], body);
  ior->release();
  return std::string(reinterpret_cast<const char*>(body.object_key.get_buffer()), body.object_key.length());
}

class ObjectKeysTest : public ServerTest {
 protected:
  // A reference to whatever object the server keeps under `key`.
  CORBA::Object_ptr ByKey(const std::string& key) {
    std::string url = server_.url().substr(0, server_.url().rfind('/') + 1);
    for (unsigned char c : key) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02x", c);
      url += escaped;
    }
    return ClientOrb()->string_to_object(url.c_str());
  }
  bool Reachable(const std::string& key) {
    CORBA::Object_var object = ByKey(key);
    try {
      return !object->_non_existent();
    } catch (const CORBA::OBJECT_NOT_EXIST&) {
      return false;
    }
  }
};

TEST_F(ObjectKeysTest, KeysOfOtherObjectsCannotBeMadeFromOnesOwn) {
  Dravel5::IDravel_var mine = server_.NewObject();
  Dravel5::IDravel_var other = server_.NewObject();
  const std::string my_key = ObjectKeyOf(mine);
  const std::string other_key = ObjectKeyOf(other);
  ASSERT_TRUE(Reachable(my_key));  // the way of reaching an object by its key works
  ASSERT_TRUE(Reachable(other_key));

  // The keys differ in more than a counter: the other's number with the
  // rest of my key reaches nothing, nor does my key with one bit changed.
  const size_t dot = my_key.rfind('.');
  ASSERT_NE(dot, std::string::npos);
  const std::string other_number = other_key.substr(0, other_key.rfind('.'));
  EXPECT_FALSE(Reachable(other_number + my_key.substr(dot)));
  std::string flipped = my_key;
  flipped.back() ^= 1;
  EXPECT_FALSE(Reachable(flipped));
  EXPECT_NE(my_key.substr(dot), other_key.substr(other_key.rfind('.')));
}

}  // namespace
}  // namespace dravel::corba_test
