// The per-type glue: MetaClassDescription_Typed<T> builds T's description on
// first use and supplies its life-cycle functions; MetaTypeName<T> gives the
// normalised name that streams and the registry know the type by.
//
// A record describes itself in a static member
//     static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
// which sets flags and the extension, installs operations and adds members:
//     META_BASECLASS(pDesc, Derived, Base);     // "Baseclass_<Base>", flag 0x10
//     META_MEMBER(pDesc, Derived, mName);       // type taken from the field
//     META_MEMBER_FLAGS(pDesc, Derived, mpCache, MetaMemberFlag_NotSerialized);
// Types that cannot carry the member (int, String, templates of other code)
// specialise MetaClassDescriber<T> instead.
#pragma once

#include <atomic>
#include <mutex>
#include <new>
#include <type_traits>
#include <typeinfo>

#include "ObjectModel/MetaClassDescription.h"

// The normalised name of T. The default is the demangled type name with
// blanks kept only between two identifier characters ("unsigned int",
// "Handle<Scene>"); templates with defaulted arguments specialise it so the
// defaults do not appear ("Map<Symbol,float>").
template <class T>
struct MetaTypeName {
    static String Get();
};

// Whether the type glue copies a T: a container of elements that cannot be
// copied (textures own GL names) says so, though its copy constructor is declared.
template <class T>
struct MetaCopyable : std::bool_constant<std::is_copy_constructible_v<T>> {};

// Demangled, normalised form of a run-time type name.
String MetaNormalisedTypeName(const std::type_info& info);
// Removes blanks that do not separate two identifier characters.
String MetaNormaliseTypeName(const String& name);

template <class T>
String MetaTypeName<T>::Get() { return MetaNormalisedTypeName(typeid(T)); }

// Describes T after its name, size and glue are set: calls the type's own
// InternalGetMetaClassDescription when it has one.
template <class T>
struct MetaClassDescriber {
    static void Describe(MetaClassDescription* pDesc) {
        if constexpr (requires { T::InternalGetMetaClassDescription(pDesc); })
            T::InternalGetMetaClassDescription(pDesc);
    }
};

// The lock under which descriptions are built (recursive: building one may build others).
std::recursive_mutex& MetaClassDescriptionBuildLock();

template <class T>
class MetaClassDescription_Typed {
public:
    static MetaClassDescription* GetMetaClassDescription() {
        MetaClassDescription& desc = Storage();
        if (BuiltGeneration().load(std::memory_order_acquire) != MetaClassDescription::GetGeneration())
            Build(desc);
        return &desc;
    }

    static void* New() {
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) return new T();
        else return nullptr;
    }
    static void Delete(void* p) {
        // An abstract type deletes through its virtual destructor, the whole object.
        if constexpr (std::is_destructible_v<T> && (!std::is_abstract_v<T> || std::has_virtual_destructor_v<T>))
            delete static_cast<T*>(p);
    }
    // In place, past any allocator of the type's own (pooled records).
    static void Construct(void* p) {
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) ::new (p) T();
    }
    static void CopyConstruct(void* dst, const void* src) {
        if constexpr (MetaCopyable<T>::value && !std::is_abstract_v<T>)
            ::new (dst) T(*static_cast<const T*>(src));
    }
    static void Destroy(void* p) {
        if constexpr (std::is_destructible_v<T>) static_cast<T*>(p)->~T();
    }
    // Polymorphic types answer with the most derived object, and with its own
    // description when they expose a virtual GetMetaClassDescription().
    static void CastToConcreteObject(void** ppObj, const MetaClassDescription** ppDesc) {
        if constexpr (std::is_polymorphic_v<T>) {
            T* p = static_cast<T*>(*ppObj);
            if (!p) return;
            if constexpr (requires { p->GetMetaClassDescription(); }) {
                if (const MetaClassDescription* d = p->GetMetaClassDescription()) {
                    *ppDesc = d;
                    *ppObj = dynamic_cast<void*>(p);
                }
            }
        }
    }

private:
    static MetaClassDescription& Storage() {
        static MetaClassDescription sDesc;
        return sDesc;
    }
    // The registry generation the description was built in; Shutdown starts a new one.
    static std::atomic<int>& BuiltGeneration() {
        static std::atomic<int> sGeneration{-1};
        return sGeneration;
    }
    static void Build(MetaClassDescription& desc) {
        std::lock_guard<std::recursive_mutex> guard(MetaClassDescriptionBuildLock());
        if (desc.IsInitialized()) return;  // built by another thread, or further up this one
        MetaClassDescription::RegisterTypeName(typeid(T), MetaTypeName<T>::Get());
        desc.Initialize(typeid(T));
        desc.mClassSize = sizeof(T);
        constexpr bool constructible = std::is_default_constructible_v<T> && !std::is_abstract_v<T>;
        constexpr bool copyable = MetaCopyable<T>::value && !std::is_abstract_v<T>;
        desc.mGlue.New = constructible ? &New : nullptr;
        desc.mGlue.Delete = &Delete;
        desc.mGlue.Construct = constructible ? &Construct : nullptr;
        desc.mGlue.CopyConstruct = copyable ? &CopyConstruct : nullptr;
        desc.mGlue.Destroy = &Destroy;
        desc.mGlue.CastToConcreteObject = &CastToConcreteObject;
        MetaClassDescriber<T>::Describe(&desc);
        BuiltGeneration().store(MetaClassDescription::GetGeneration(), std::memory_order_release);
    }
};

// Offsets of a base class and of a member inside a host, computed without an
// object: only addresses are formed, nothing is read.
template <class Derived, class Base>
__attribute__((no_sanitize("undefined"))) int64_t MetaBaseClassOffset() {
    alignas(Derived) static unsigned char sBuffer[sizeof(Derived)];
    Derived* d = reinterpret_cast<Derived*>(sBuffer);
    return reinterpret_cast<unsigned char*>(static_cast<Base*>(d)) - sBuffer;
}

template <class Host, class Member>
__attribute__((no_sanitize("undefined"))) int64_t MetaMemberOffset(Member Host::*pMember) {
    alignas(Host) static unsigned char sBuffer[sizeof(Host)];
    Host* h = reinterpret_cast<Host*>(sBuffer);
    return reinterpret_cast<unsigned char*>(&(h->*pMember)) - sBuffer;
}

template <class Member>
MetaMemberDescription* MetaAddMember(MetaClassDescription* pDesc, const char* name, int64_t offset,
                                     uint32_t flags = 0) {
    return pDesc->AddMember(name, offset, flags, &MetaClassDescription_Typed<Member>::GetMetaClassDescription);
}

template <class Derived, class Base>
MetaMemberDescription* MetaAddBaseClass(MetaClassDescription* pDesc, uint32_t flags = 0) {
    return pDesc->AddMember("Baseclass_" + MetaTypeName<Base>::Get(), MetaBaseClassOffset<Derived, Base>(),
                            flags | MetaMemberFlag_BaseClass,
                            &MetaClassDescription_Typed<Base>::GetMetaClassDescription);
}

#define META_MEMBER_FLAGS(pDesc, Host, member, flags)                                               \
    MetaAddMember<std::remove_cv_t<decltype(Host::member)>>(                                        \
        pDesc, #member, MetaMemberOffset<Host, decltype(Host::member)>(&Host::member), flags)
#define META_MEMBER(pDesc, Host, member) META_MEMBER_FLAGS(pDesc, Host, member, 0)
#define META_BASECLASS(pDesc, Host, Base) MetaAddBaseClass<Host, Base>(pDesc)

// A record or template that wants a name other than its demangled one.
#define META_TYPE_NAME(Type, Name)                 \
    template <>                                    \
    struct MetaTypeName<Type> {                    \
        static String Get() { return Name; }       \
    };

#include "ObjectModel/IntrinsicTypes.h"
