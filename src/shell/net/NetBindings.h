#pragma once
// Script bindings of the networking classes: TcpChannel, NetworkManager and
// Binutils.
namespace bindings {
class BinderRegistry;
}

void AddNetBinders(bindings::BinderRegistry& reg);
