// Base of the objects that can own a task (dialogs, folders, nodes).
#pragma once

class TaskOwner {
public:
    virtual ~TaskOwner() = default;
    virtual bool CanGenerateTask() { return false; }

    int mTaskID = 0;
};
