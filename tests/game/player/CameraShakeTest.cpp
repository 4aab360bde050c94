/*
 * Runs the camera shake in a headless scene and checks the pose it writes, frame by frame. Load
 * builds a camera with an off-origin, tilted start pose; each test then starts the routine on a
 * camera component and steps the host. The scheduler's count of active routines tells both tests
 * whether the shake is over.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/core/HeadlessHost.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "game/player/CameraShake.h"

using namespace Corvala::Skerrit;
using Corvala::Engine::Quat;
using Corvala::Engine::Vec3;

namespace {
struct ShakeScene {
    Corvala::Engine::Camera* camera = nullptr;
    Corvala::Engine::Transform* t = nullptr;
};

// The pointers in the result belong to the scene, so they hold only while w lives and the camera
// object is not destroyed.
ShakeScene Load(App::HeadlessHost& w) {
    ShakeScene s;
    w.Load([&](Corvala::Engine::Scene& scene) {
        auto* obj = scene.CreateObject("Main Camera");
        obj->transform()->SetPosition({1, 2, -10});
        obj->transform()->SetEuler({0, 0, 30});
        s.camera = obj->Add<Corvala::Engine::Camera>();
        s.t = obj->transform();
    });
    w.Step(1);
    return s;
}

float Norm(Quat q) { return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w); }
}  // namespace

// The shake waits on frames, not seconds, so a paused game still shakes to the end.
TEST(CameraShake, ShakesFiftyOneFramesWithinItsIntensity) {
    for (float timeScale : {1.f, 0.f}) {
        SCOPED_TRACE(timeScale);
        App::HeadlessHost w;
        ShakeScene s = Load(w);
        Corvala::Engine::Time::SetTimeScale(timeScale);
        const Vec3 origin = s.t->position();
        const Quat originRot = s.t->rotation();

        s.camera->StartRoutine(CameraShake::Shake(s.t, 0.1f));
        int shaken = 0;
        Vec3 previous = origin;
        // Starting the routine already applies the first jolt, so the pose is checked before the
        // first step. The bound falls by 0.002 a frame, from 0.1 at frame 0 to nothing at frame
        // 50, which makes 51 frames. The cap of 100 ends the loop if the routine never does.
        while (w.runtime().scheduler().activeRoutineCount() > 0 && shaken < 100) {
            const float intensity = 0.1f - 0.002f * float(shaken);
            const Vec3 p = s.t->position();
            EXPECT_LE((p - origin).Length(), intensity + 1e-5f) << "frame " << shaken;
            EXPECT_NE(p, previous) << "frame " << shaken;
            previous = p;
            const Quat q = s.t->rotation();
            EXPECT_NEAR(Norm(q), 1, 1e-5f) << "frame " << shaken;
            for (float d : {q.x - originRot.x, q.y - originRot.y, q.z - originRot.z, q.w - originRot.w})
                EXPECT_LE(std::fabs(d), 0.65f * intensity + 1e-5f) << "frame " << shaken;
            w.Step(1);
            ++shaken;
        }
        EXPECT_EQ(shaken, 51);
        // The last jolt is a rounding leftover: the pose ends where it started.
        EXPECT_NEAR((s.t->position() - origin).Length(), 0, 1e-5f);
        EXPECT_NEAR(s.t->euler().z, 30, 1e-3f);
    }
}

TEST(CameraShake, StopsQuietlyWhenTheShakenObjectGoes) {
    App::HeadlessHost w;
    ShakeScene s = Load(w);
    auto* host = w.scene().CreateObject("Host");
    auto* hostCam = host->Add<Corvala::Engine::Camera>();
    hostCam->isMain = false;
    w.Step(1);

    // The routine runs on another object's camera, so destroying the target does not take the
    // routine's host with it; the shake has to end by itself.
    hostCam->StartRoutine(CameraShake::Shake(s.t));
    w.Step(5);
    w.scene().Destroy(s.t->object());
    w.Step(3);
    EXPECT_EQ(w.runtime().scheduler().activeRoutineCount(), 0);
}
