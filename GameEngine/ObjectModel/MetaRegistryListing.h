// The whole registry as text, for review and for the check that keeps the
// registered layouts as the file formats need them.
//
// One line per class, "class" NAME VERSION-CRC (hex), then one line per
// member, tab-indented: NAME TYPE-NAME FLAGS (hex, as registered). Fields are
// separated by tabs; classes in registration order, members in their order.
#pragma once

#include "Foundation/String.h"

String MetaRegistryListing();
