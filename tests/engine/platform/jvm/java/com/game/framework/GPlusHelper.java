package com.game.framework;

import com.cellars.device.Device;
import com.cellars.engine.NativeBridge;

// Google sign-in as the device's Java side runs it: login returns at once and
// the answer arrives later, from another thread, as a message to the scene
// object carrying the platform utilities.
public final class GPlusHelper {
    public static String receiver = "PlatformUtilsSharp";
    // What the next sign-in answers: "success" or "failure".
    public static String nextAnswer = "success";
    public static String idToken = "google-id-token-0123456789";
    public static String account = "108234";
    private static volatile boolean signedIn;

    private GPlusHelper() {}

    public static void login() {
        Device.record("GPlusHelper.login");
        final boolean ok = nextAnswer.equals("success");
        Thread answer = new Thread(() -> {
            signedIn = ok;
            String json = "{\"isSuccess\":" + ok + ",\"idToken\":\"" + (ok ? idToken : "") + "\",\"gPlusId\":\""
                    + (ok ? account : "") + "\"}";
            NativeBridge.sendMessage(receiver, "OnGPlusSignIn", json);
        }, "google-sign-in");
        answer.start();
    }

    public static void answerNext(String answer) {
        nextAnswer = answer;
    }

    public static boolean hasLogined() {
        return signedIn;
    }

    public static void logout() {
        Device.record("GPlusHelper.logout");
        signedIn = false;
    }
}
