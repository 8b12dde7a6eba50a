// A last-in first-out stack as a registered container; serialized as a 32-bit
// count, then the elements from the bottom up. Index 0 is the bottom.
#pragma once

#include "Containers/Deque.h"

template <class T>
class Stack : public Deque<T> {
public:
    void push(const T& value) { this->push_back(value); }
    // Does nothing when empty.
    void pop() { if (!this->empty()) this->pop_back(); }
    T& top() { return this->back(); }
    const T& top() const { return this->back(); }

    static bool Equivalent(const Stack& a, const Stack& b) { return ContainerMeta::SequenceEquivalent(a, b); }
    static void InternalGetMetaClassDescription(MetaClassDescription* desc) {
        desc->mFlags |= MetaFlag_ContainerType;
        MetaAddBaseClass<Stack, ContainerInterface>(desc);
        desc->InstallSpecializedMetaOperation(eMetaOpSerialize, &ContainerMeta::SequenceSerialize<Stack>);
        desc->InstallSpecializedMetaOperation(eMetaOpObjectState, &ContainerMeta::SequenceObjectState<Stack>);
        desc->InstallSpecializedMetaOperation(eMetaOpEquivalence, &ContainerMeta::EquivalenceOp<Stack>);
    }
};

template <class T>
struct MetaTypeName<Stack<T>> {
    static String Get() { return "Stack<" + MetaTypeName<T>::Get() + ">"; }
};
