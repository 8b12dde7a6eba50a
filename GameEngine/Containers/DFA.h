// A deterministic finite automaton over tokens: named states, each with its
// accepting flag, an entry callback and the transitions by input token. An
// optional pre-translation maps each input token to the token looked up.
#pragma once

#include "Containers/Map.h"

template <class T>
class DFA {
public:
    using StateCallback = void (*)(const T& token, void* userData);
    using PreTranslate = void (*)(const T& input, T& output, void* userData);

    template <class U>
    struct State {
        Map<U, U>     mTransitions;  // input token to next state name
        U             mName;
        bool          mbAccepting = false;
        StateCallback mpCallback = nullptr;
    };

    DFA() { Reset(); }

    // Adds a state; an existing state of that name is left as it is.
    void AddState(const T& name, bool accepting, StateCallback callback);
    // Sets or replaces the transition of the token in an existing from-state.
    void AddTransition(const T& from, const T& token, const T& to);
    void SetStartState(const T& name) { mStartState = name; }
    void SetUserData(void* userData) { mpUserData = userData; }
    void SetPreTranslate(PreTranslate fn) { mpPreTranslate = fn; }
    // Back to the start state; accepting as that state is (false when it does not exist).
    void Reset();
    // Moves along the token's transition and runs the target's callback with
    // the untranslated token; false, staying put, when there is none.
    bool ProcessInputToken(const T& token);

    bool IsAccepting() const { return mbAccepting; }
    const T& GetCurrentState() const { return mCurrentState; }
    int GetNumStates() const { return (int)mStates.size(); }

private:
    Map<T, State<T>> mStates;
    T                mCurrentState{};
    T                mStartState{};
    bool             mbAccepting = false;
    void*            mpUserData = nullptr;
    PreTranslate     mpPreTranslate = nullptr;
};

template <class T>
void DFA<T>::AddState(const T& name, bool accepting, StateCallback callback) {
    if (mStates.ValueAtKey(name)) return;
    State<T>& s = mStates[name];
    s.mName = name;
    s.mbAccepting = accepting;
    s.mpCallback = callback;
}

template <class T>
void DFA<T>::AddTransition(const T& from, const T& token, const T& to) {
    if (State<T>* s = mStates.ValueAtKey(from)) s->mTransitions[token] = to;
}

template <class T>
void DFA<T>::Reset() {
    mCurrentState = mStartState;
    const State<T>* s = mStates.ValueAtKey(mStartState);
    mbAccepting = s && s->mbAccepting;
}

template <class T>
bool DFA<T>::ProcessInputToken(const T& token) {
    const State<T>* current = mStates.ValueAtKey(mCurrentState);
    if (!current) return false;
    T lookup{};
    if (mpPreTranslate) mpPreTranslate(token, lookup, mpUserData);
    else lookup = token;
    const T* next = current->mTransitions.ValueAtKey(lookup);
    if (!next) return false;
    const State<T>* target = mStates.ValueAtKey(*next);
    if (!target) return false;  // a transition to a state never added goes nowhere
    mCurrentState = *next;
    mbAccepting = target->mbAccepting;
    if (target->mpCallback) target->mpCallback(token, mpUserData);
    return true;
}
