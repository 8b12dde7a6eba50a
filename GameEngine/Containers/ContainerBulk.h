// Element types whose stream form is their own bytes (little-endian numbers
// and the float-only math types): arrays of them move in one block copy.
#pragma once

#include <bit>
#include <type_traits>

#include "ObjectModel/MetaStream.h"

class Vector2;
class Vector3;
class Quaternion;
class Color;

template <class T> inline constexpr bool kContainerBulkSerialize = false;
template <> inline constexpr bool kContainerBulkSerialize<int> = true;
template <> inline constexpr bool kContainerBulkSerialize<unsigned int> = true;
template <> inline constexpr bool kContainerBulkSerialize<float> = true;
template <> inline constexpr bool kContainerBulkSerialize<Vector2> = true;
template <> inline constexpr bool kContainerBulkSerialize<Vector3> = true;
template <> inline constexpr bool kContainerBulkSerialize<Quaternion> = true;
template <> inline constexpr bool kContainerBulkSerialize<Color> = true;

// Reads or writes count elements as raw bytes; false when the stream failed.
template <class T>
bool ContainerBulkSerialize(MetaStream* stream, T* data, int count) {
    static_assert(std::endian::native == std::endian::little, "streams are little-endian");
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0);
    if (count > 0) stream->serialize_bytes(data, count * (int)sizeof(T));
    return stream->GetErrorBits() == 0;
}
