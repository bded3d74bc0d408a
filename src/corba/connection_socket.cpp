#include "corba/connection_socket.h"

#include <omniORB4/CORBA.h>
#include <omniORB4/callHandle.h>
#include <omniORB4/giopEndpoint.h>
#include <omniORB4/tcpConnection.h>
#include <omniORB4/unixConnection.h>

namespace dravel::corba {

int CallSocket(omniCallHandle& handle) {
  omni::giopConnection* connection = handle.connection();
  if (auto* tcp = dynamic_cast<omni::tcpConnection*>(connection)) return tcp->handle();
  if (auto* unix_socket = dynamic_cast<omni::unixConnection*>(connection)) return unix_socket->handle();
  return -1;
}

}  // namespace dravel::corba
