// The common base of the registered enumeration records (a value in "mVal"
// with named values): their descriptions name it as "Baseclass_EnumBase".
#pragma once

struct EnumBase {};
