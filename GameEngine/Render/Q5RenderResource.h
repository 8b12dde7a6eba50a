// Base of every object that holds video memory: its estimate and the global
// total that the object cache compares with the device's budget.
#pragma once

#include <cstdint>

class Q5RenderResource {
public:
    // Every live resource, in creation order; while smDeviceReset is above 0
    // new resources wait in the pending list.
    struct List {
        Q5RenderResource* mpHead = nullptr;
        Q5RenderResource* mpTail = nullptr;
        int               mCount = 0;
        void Append(Q5RenderResource* r);
        void Remove(Q5RenderResource* r);
        bool Contains(const Q5RenderResource* r) const;
    };

    static List     smResourceList;
    static List     smPendingResourceList;
    static uint32_t smTotalEstimatedVramUsage;
    static int      smDeviceReset;

    Q5RenderResource();
    virtual ~Q5RenderResource();
    Q5RenderResource(const Q5RenderResource&) = delete;
    Q5RenderResource& operator=(const Q5RenderResource&) = delete;

    virtual void OnDeviceReset() {}

    void SetEstimatedVramUsage(unsigned int bytes);
    void AddEstimatedVramUsage(unsigned int bytes);
    uint32_t GetEstimatedVramUsage() const { return mEstimatedVramUsage; }
    Q5RenderResource* GetNext() const { return mpNext; }

private:
    Q5RenderResource* mpPrev = nullptr;
    Q5RenderResource* mpNext = nullptr;
    uint32_t          mEstimatedVramUsage = 0;
    bool              mbPending = false;
};
