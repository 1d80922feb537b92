/*
 * Drives the camera manager and reads the results from the virtual cameras, their noise and the
 * brain. Making a camera live means priority 15 for it and 9 for the others. A shake is a
 * coroutine kept in its camera's record, so a new one replaces the old, while field of view
 * changes go through the runner's shared queue and wait their turn. The timing checks count the
 * fixture's 0.02 s frames.
 */
#include "fx_fixture.h"

#include "game/core/coroutine_runner.h"

using namespace Base;
using fxtest::FxFixture;

TEST_F(FxFixture, SwitchToCamera_GivesTheNamedCamera15_AndTheOthers9_KeepingTargetsWithoutOne) {
  engine::SceneObject& bee = world->CreateObject("Bee");
  // Set beforehand to show that a switch without a target leaves the follow target in place and
  // does not invent an aim.
  cams[1]->SetFollow(&bee.transform());
  cf->SwitchToCamera(ActiveVirtualCameras::VirCam2);
  EXPECT_EQ(Priority(0), 9);
  EXPECT_EQ(Priority(1), 15);
  EXPECT_EQ(Priority(2), 9);
  EXPECT_EQ(cams[1]->follow.get(), &bee.transform());
  EXPECT_FALSE(cams[1]->lookAt);
  cf->SwitchToCamera(ActiveVirtualCameras::VirCam3, &bee.transform());
  EXPECT_EQ(cams[2]->follow.get(), &bee.transform());
  EXPECT_EQ(cams[2]->lookAt.get(), &bee.transform());
  Run(1.0f);
  EXPECT_EQ(brain->ActiveVirtualCamera(), cams[2]) << "the brain shows the camera the manager made live";
}

TEST_F(FxFixture, TargetSetters_SwitchAndSetTheirTarget_AnEmptyOneClears) {
  engine::SceneObject& bee = world->CreateObject("Bee");
  cf->VirtualCameraSetAll(ActiveVirtualCameras::VirCam1, &bee.transform());
  EXPECT_EQ(cams[0]->follow.get(), &bee.transform());
  EXPECT_EQ(cams[0]->lookAt.get(), &bee.transform());
  // Unlike a switch without a target, an explicit null here clears both targets, and the camera
  // still becomes live.
  cf->VirtualCameraSetAll(ActiveVirtualCameras::VirCam1, nullptr);
  EXPECT_EQ(Priority(0), 15);
  EXPECT_FALSE(cams[0]->follow);
  EXPECT_FALSE(cams[0]->lookAt);
  cf->VrtualCameraSetFollow(ActiveVirtualCameras::VirCam2, &bee.transform());
  EXPECT_EQ(Priority(1), 15);
  EXPECT_EQ(cams[1]->follow.get(), &bee.transform());
  EXPECT_FALSE(cams[1]->lookAt);
  cf->VirtualCameraSetAim(ActiveVirtualCameras::VirCam3, &bee.transform());
  EXPECT_EQ(Priority(2), 15);
  EXPECT_FALSE(cams[2]->follow);
  EXPECT_EQ(cams[2]->lookAt.get(), &bee.transform());
}

TEST_F(FxFixture, AShake_FallsStraightToTheRestingAmplitude_AndRestoresBothGainsWhenItsTimeIsUp) {
  engine::PerlinNoise* noise = cams[0]->Noise();
  cf->VirtualCameraShake(ActiveVirtualCameras::VirCam1, 2.0f, 1.0f);
  // The amplitude falls by its start value over the duration, 2.0 / 1.0 = 2 per second, so one
  // 0.02 s step gives 1.96.
  EXPECT_NEAR(noise->amplitudeGain, 2.0f - 2.0f * kDt, 1e-5f) << "the first step runs in the call";
  EXPECT_FLOAT_EQ(noise->frequencyGain, 1.0f);
  // With the step made in the call this is 37 steps, or 0.74 s: 2.0 - 1.48 = 0.52, just above
  // rest. Step 38 would give 0.48 and is held at 0.5.
  Frames(36);
  EXPECT_GT(noise->amplitudeGain, 0.5f);
  Frames(1);  // 0.75 s of steps
  EXPECT_NEAR(noise->amplitudeGain, 0.5f, 1e-5f);
  Frames(10);
  EXPECT_NEAR(noise->amplitudeGain, 0.5f, 1e-5f) << "stays at rest";
  EXPECT_FLOAT_EQ(noise->frequencyGain, 1.0f) << "the whole second at frequency 1";
  // That makes 53 steps, or 1.06 s, past the duration. The frequency does not fade: it holds 1 and
  // then jumps back to 0.8.
  Frames(5);
  EXPECT_FLOAT_EQ(noise->frequencyGain, 0.8f);
  EXPECT_FLOAT_EQ(noise->amplitudeGain, 0.5f);
  EXPECT_FALSE(cf->VirtualCamera1.coroutine.IsRunning());
}

TEST_F(FxFixture, ASecondShake_StopsTheFirst_AndItsStartValuesTakeOver) {
  engine::PerlinNoise* noise = cams[1]->Noise();
  cf->VirtualCameraShake(ActiveVirtualCameras::VirCam2, 2.0f, 1.0f);
  // Copied before the second shake, because the record then holds the new coroutine's handle.
  engine::RoutineHandle first = cf->VirtualCamera2.coroutine;
  Frames(10);
  cf->VirtualCameraShake(ActiveVirtualCameras::VirCam2, 3.0f, 2.0f);
  EXPECT_FALSE(first.IsRunning());
  EXPECT_TRUE(cf->VirtualCamera2.coroutine.IsRunning());
  // The new slope is 3.0 / 2.0 = 1.5 per second, so the first step gives 2.97.
  EXPECT_NEAR(noise->amplitudeGain, 3.0f - 1.5f * kDt, 1e-5f);
  Run(2.2f);
  // The noise stood at about 1.56 when the second shake began, so the resting value is not taken
  // from the noise at that moment.
  EXPECT_FLOAT_EQ(noise->amplitudeGain, 0.5f);
  EXPECT_FLOAT_EQ(noise->frequencyGain, 0.8f);
}

TEST_F(FxFixture, AShakeOfNoTime_LeavesTheRestingGainsInTheCall) {
  engine::PerlinNoise* noise = cams[2]->Noise();
  cf->VirtualCameraShake(ActiveVirtualCameras::VirCam3, 4.0f, 0.0f);
  // No frame runs in this test: a zero or negative duration must settle within the call, without
  // dividing by it.
  EXPECT_FLOAT_EQ(noise->amplitudeGain, 0.5f);
  EXPECT_FLOAT_EQ(noise->frequencyGain, 0.8f);
  cf->VirtualCameraShake(ActiveVirtualCameras::VirCam3, 4.0f, -3.0f);
  EXPECT_FLOAT_EQ(noise->amplitudeGain, 0.5f);
}

TEST_F(FxFixture, FieldOfViewChanges_RunOneAfterAnother_AndEndExactlyOnTheirValue) {
  // From 60 to 40 at 10 degrees a second is 0.2 degrees a frame, about 100 frames. The second
  // change needs about 5 frames once it gets its turn.
  cf->ChangeCameraFOW(ActiveVirtualCameras::VirCam1, 40.0f, 10.0f);
  cf->ChangeCameraFOW(ActiveVirtualCameras::VirCam1, 50.0f, 100.0f);
  int reached = -1;
  float previous = cams[0]->lens.fieldOfView;
  for (int frame = 1; frame <= 100 && reached < 0; ++frame) {
    world->Tick(kDt);
    float fov = cams[0]->lens.fieldOfView;
    EXPECT_LE(fov, previous) << "the second change waits for the first, frame " << frame;
    // The exact comparison works because a change finishes on its target value itself, not on a
    // sum of steps near it.
    if (fov == 40.0f) reached = frame;
    previous = fov;
  }
  EXPECT_GE(reached, 98) << "two seconds of frames at 10 degrees a second";
  EXPECT_LE(reached, 100);
  Run(0.2f);
  EXPECT_FLOAT_EQ(cams[0]->lens.fieldOfView, 50.0f);
}

TEST_F(FxFixture, AFieldOfViewChangeWithoutSpeed_IsImmediate_AndDoesNotHoldUpTheQueue) {
  // Zero never arrives, a negative speed moves away and NaN fails every ordered comparison, so a
  // stepping loop could run forever and block the queue behind it.
  for (float bad : {0.0f, -5.0f, std::nanf("")}) {
    cf->ChangeCameraFOW(ActiveVirtualCameras::VirCam2, 33.0f, bad);
    cf->ChangeCameraFOW(ActiveVirtualCameras::VirCam2, 70.0f, 1000.0f);
    Run(0.2f);
    EXPECT_FLOAT_EQ(cams[1]->lens.fieldOfView, 70.0f);
    EXPECT_EQ(B_CR_CoroutineRunner::instance->CQ->QueuedCount(), 0u);
  }
}

TEST_F(FxFixture, ALevelTakeDown_RestoresWhatEachCamerasFlagsSay) {
  cf->VirtualCamera1.ResetOnLoad = true;
  cf->VirtualCamera2.ResetOnLoad = false;
  cf->VirtualCamera2.ResetOnlyLens = true;
  // Camera 3: neither flag.
  for (auto* cam : cams) {
    cam->transform().SetPosition({50, 50, 50});
    cam->transform().SetEulerAngles({0, 90, 0});
    cam->lens.fieldOfView = 20.0f;
    cam->lens.farClipPlane = 99.0f;
  }
  B_CES_CentralEventSystem::Raise(B_CES_CentralEventSystem::OnLevelDisable);
  // The fixture's placement of the first camera, so the manager must have noted it before this
  // test moved the cameras.
  EXPECT_EQ(cams[0]->transform().position(), glm::vec3(0, 5, -10));
  // The absolute value is needed because q and -q are the same rotation, so w may be 1 or -1.
  EXPECT_NEAR(std::abs(cams[0]->transform().rotation().w), 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(cams[0]->lens.fieldOfView, 60.0f);
  EXPECT_FLOAT_EQ(cams[0]->lens.farClipPlane, 1000.0f);
  EXPECT_EQ(cams[1]->transform().position(), glm::vec3(50, 50, 50)) << "only the lens";
  EXPECT_FLOAT_EQ(cams[1]->lens.fieldOfView, 60.0f);
  EXPECT_FLOAT_EQ(cams[2]->lens.fieldOfView, 20.0f);
  EXPECT_EQ(cams[2]->transform().position(), glm::vec3(50, 50, 50));
}

TEST_F(FxFixture, ASecondManager_RemovesItself_AndAnUnsetRecordStopsTheStrapping) {
  auto& second = world->CreateObject("Second").AddComponent<B_CF_Main_CameraFunctions>();
  // All three records are filled so that strapping gets past the check for unset ones and the
  // duplicate instance is what removes this manager.
  second.VirtualCamera1.VirtualCamera = cams[0];
  second.VirtualCamera2.VirtualCamera = cams[1];
  second.VirtualCamera3.VirtualCamera = cams[2];
  (void)second.ManagerStrapping();
  world->Tick(kDt);
  EXPECT_EQ(B_CF_Main_CameraFunctions::instance.get(), cf);
  EXPECT_EQ(world->Find("Second"), nullptr);

  auto& broken = world->CreateObject("Broken").AddComponent<B_CF_Main_CameraFunctions>();
  broken.VirtualCamera1.VirtualCamera = cams[0];
  // Two records are unset. The exception leaves the call directly instead of arriving in the
  // returned task, even though another manager holds the instance.
  EXPECT_THROW((void)broken.ManagerStrapping(), std::runtime_error);
  (void)cf->ManagerDataFlush();
  EXPECT_FALSE(B_CF_Main_CameraFunctions::instance);
}
