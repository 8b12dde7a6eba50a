// The callable record behind key callbacks and callback lists. Arguments are
// passed untyped with their type descriptions, so one record type serves
// script functions and member functions alike.
#pragma once

class MetaClassDescription;

class FunctionBase {
public:
    virtual ~FunctionBase() = default;

    // The object a member-function record calls; null for plain functions.
    virtual void* GetMethodObj() const { return nullptr; }
    // A value that identifies what the record calls; equal records give equal ids.
    virtual unsigned long GetID() const = 0;
    virtual MetaClassDescription* GetArg1MetaClassDescription() const { return nullptr; }
    virtual MetaClassDescription* GetArg2MetaClassDescription() const { return nullptr; }
    virtual MetaClassDescription* GetArg3MetaClassDescription() const { return nullptr; }
    virtual MetaClassDescription* GetArg4MetaClassDescription() const { return nullptr; }
    // Forgets the target object (it is going away) so the record calls nothing.
    virtual void ResetMethodObjectPointer() {}

    virtual void Call(void* arg1, MetaClassDescription* type1) = 0;
    // Records that take fewer arguments ignore these forms.
    virtual void Call(void*, MetaClassDescription*, void*, MetaClassDescription*) {}
    virtual void Call(void*, MetaClassDescription*, void*, MetaClassDescription*, void*, MetaClassDescription*) {}
    virtual void Call(void*, MetaClassDescription*, void*, MetaClassDescription*, void*, MetaClassDescription*,
                      void*, MetaClassDescription*) {}

    // Records are equal when their ids are.
    bool operator==(const FunctionBase& other) const { return GetID() == other.GetID(); }

protected:
    FunctionBase() = default;
    FunctionBase(const FunctionBase&) = default;
    FunctionBase& operator=(const FunctionBase&) = default;
};
