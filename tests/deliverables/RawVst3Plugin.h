/*
 * Loads a VST3 plug-in in stages: library, module entry, factory, component, controller, then
 * their connection. Each stage records what it achieved in a pointer or flag, and the first
 * failure stops the constructor with a message in error. The destructor reads those same pointers
 * and flags, so it terminates, releases or exits only what was actually set up. Callers should
 * check IsReady before using Component or Controller, since either may be null after a failure.
 */
#pragma once

// A VST3 plug-in loaded the way a host loads it, with no hosting library in between: the shared
// object's ModuleEntry and GetPluginFactory, the audio component the factory makes, the edit
// controller the component names, both initialised without a host context and connected to each
// other. Everything is released in reverse order with the object; the library stays loaded (a host
// may unload a plug-in only when it is idle, and a test gains nothing from trying).

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

class RawVst3Plugin
{
public:
    explicit RawVst3Plugin(const char* binaryPath)
    {
        using namespace Steinberg;
        void* library = dlopen(binaryPath, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
        {
            // dlerror gives the loader's own reason, for example a missing dependency; the handle
            // is never closed.
            error = dlerror();
            return;
        }
        const auto moduleEntry = reinterpret_cast<bool (*)(void*)>(dlsym(library, "ModuleEntry"));
        moduleExit = reinterpret_cast<bool (*)()>(dlsym(library, "ModuleExit"));
        const auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(library, "GetPluginFactory"));
        if (moduleEntry == nullptr || moduleExit == nullptr || getFactory == nullptr)
        {
            error = "the library lacks ModuleEntry, ModuleExit or GetPluginFactory";
            // Cleared so that the destructor never calls ModuleExit for a module whose ModuleEntry
            // was never run.
            moduleExit = nullptr;
            return;
        }
        if (! moduleEntry(library))
        {
            error = "ModuleEntry failed";
            // ModuleEntry returned false, so there is nothing for ModuleExit to undo.
            moduleExit = nullptr;
            return;
        }

        factory = getFactory();
        if (factory == nullptr)
        {
            error = "GetPluginFactory gave no factory";
            return;
        }
        // Only the first class in the audio effect category that the factory manages to
        // instantiate is kept; a failed createInstance leaves component null, and the search goes
        // on.
        for (int32 index = 0; index < factory->countClasses() && component == nullptr; ++index)
        {
            PClassInfo info {};
            if (factory->getClassInfo(index, &info) == kResultOk
                && std::strcmp(info.category, kVstAudioEffectClass) == 0)
                factory->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component));
        }
        // A component that was made but failed to initialise stays set; the destructor releases it
        // but does not terminate it, because componentInitialised is still false.
        if (component == nullptr || component->initialize(nullptr) != kResultOk)
        {
            error = "no audio component could be made and initialised";
            return;
        }
        componentInitialised = true;

        TUID controllerClass {};
        // The chain stops at the first failing step, so the controller is only initialised if it
        // was created.
        if (component->getControllerClassId(controllerClass) != kResultOk
            || factory->createInstance(controllerClass, Vst::IEditController::iid,
                                       reinterpret_cast<void**>(&controller)) != kResultOk
            || controller == nullptr || controller->initialize(nullptr) != kResultOk)
        {
            error = "the edit controller the component names could not be made and initialised";
            return;
        }
        controllerInitialised = true;

        // Each successful query adds a reference, which the destructor drops; on failure the
        // pointer is left null, and the check below catches that.
        component->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&componentPoint));
        controller->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&controllerPoint));
        // Each side must know the other, because component and controller talk only through these
        // connection points.
        if (componentPoint == nullptr || controllerPoint == nullptr
            || componentPoint->connect(controllerPoint) != kResultOk
            || controllerPoint->connect(componentPoint) != kResultOk)
        {
            error = "component and controller could not be connected";
            return;
        }
        connected = true;
    }

    // Undoes the constructor in reverse: disconnect, release the connection points, then terminate
    // and release the controller before the component, the factory, and finally ModuleExit.
    ~RawVst3Plugin()
    {
        if (connected)
        {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
        }
        if (controllerPoint != nullptr)
            controllerPoint->release();
        if (componentPoint != nullptr)
            componentPoint->release();
        if (controllerInitialised)
            controller->terminate();
        if (controller != nullptr)
            controller->release();
        if (componentInitialised)
            component->terminate();
        if (component != nullptr)
            component->release();
        if (factory != nullptr)
            factory->release();
        // Non-null only if ModuleEntry succeeded.
        if (moduleExit != nullptr)
            moduleExit();
    }

    RawVst3Plugin(const RawVst3Plugin&) = delete;
    RawVst3Plugin& operator=(const RawVst3Plugin&) = delete;

    // True when component and controller are made, initialised and connected.
    bool IsReady() const noexcept { return connected; }
    // Holds the reason for the first failing stage; it stays empty when loading succeeds.
    const std::string& Error() const noexcept { return error; }

    Steinberg::Vst::IComponent* Component() const noexcept { return component; }
    Steinberg::Vst::IEditController* Controller() const noexcept { return controller; }

private:
    bool (*moduleExit)() = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    bool componentInitialised = false;
    bool controllerInitialised = false;
    bool connected = false;
    std::string error;
};
