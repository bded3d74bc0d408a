#include "corba/key_addressing.h"

#include <omniORB4/CORBA.h>
#include <omniORB4/minorCode.h>
// omniORB's GIOP 1.2 implementation: its header readers and input buffer.
#include <giopStream.h>
#include <giopStreamImpl.h>

#include <cstdint>
#include <cstring>

namespace dravel::corba {

namespace {

using HeaderReader = void (*)(omni::giopStream*);

omni::giopStreamImpl& Giop12() {
  const GIOP::Version version{1, 2};
  omni::giopStreamImpl* impl = omni::giopStreamImpl::matchVersion(version);
  if (impl == nullptr) throw CORBA::INITIALIZE(0, CORBA::COMPLETED_NO);  // the ORB is not initialised
  return *impl;
}

// omniORB's own readers. They are plain functions of its GIOP 1.2
// implementation, the same for every ORB the process starts.
struct OmniReaders {
  HeaderReader request;
  HeaderReader locate;
};

const OmniReaders& Omni() {
  static const OmniReaders readers = [] {
    omni::giopStreamImpl& impl = Giop12();
    return OmniReaders{impl.unmarshalRequestHeader, impl.unmarshalLocateRequest};
  }();
  return readers;
}

// Refuses the message unless its TargetAddress, `offset` bytes past the read
// position, is an object key (KeyAddr, 0). Reads nothing: the buffer is only
// filled up to the discriminator, as reading it would.
void RequireKeyAddr(omni::giopStream* stream, std::size_t offset) {
  stream->impl()->getInputData(stream, omni::ALIGN_1, offset + sizeof(std::uint16_t));
  std::uint16_t disposition = 0;
  std::memcpy(&disposition, static_cast<const char*>(stream->inPtr()) + offset, sizeof disposition);
  if (stream->unmarshal_byte_swap()) disposition = static_cast<std::uint16_t>((disposition << 8) | (disposition >> 8));
  if (disposition != GIOP::KeyAddr) {
    // Thrown while the header is read: omniORB answers MessageError and
    // closes the connection, without a log line.
    throw CORBA::MARSHAL(omni::MARSHAL_InvalidEnumValue, CORBA::COMPLETED_NO);
  }
}

// The request id has been read. A Request's header goes on with the response
// flags and three reserved octets (4), then the TargetAddress; a
// LocateRequest's with the TargetAddress.
void ReadRequestHeader(omni::giopStream* stream) {
  RequireKeyAddr(stream, 4);
  Omni().request(stream);
}

void ReadLocateRequest(omni::giopStream* stream) {
  RequireKeyAddr(stream, 0);
  Omni().locate(stream);
}

}  // namespace

void InstallKeyAddressing() {
  Omni();  // before the readers are replaced
  omni::giopStreamImpl& impl = Giop12();
  impl.unmarshalRequestHeader = ReadRequestHeader;
  impl.unmarshalLocateRequest = ReadLocateRequest;
}

}  // namespace dravel::corba
