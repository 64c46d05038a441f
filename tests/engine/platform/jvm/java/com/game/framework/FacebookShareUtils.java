package com.game.framework;

import com.cellars.device.Device;
import com.cellars.engine.PlayerActivity;

// The native photo share: each share ends in one callBack, from the share
// dialog's thread.
public final class FacebookShareUtils {
    public interface FacebookAndroidCallBack {
        void callBack(int result, String error);
    }

    // What the next share answers: 2 cancelled, 3 failed, anything else shared.
    public static int nextResult = 1;
    public static String nextError = "";
    private static FacebookAndroidCallBack callback;

    private FacebookShareUtils() {}

    public static void Init(PlayerActivity activity, FacebookAndroidCallBack cb) {
        Device.record("FacebookShareUtils.Init");
        callback = cb;
    }

    public static void SharePhoto(String imgUrl, String title) {
        Device.record("FacebookShareUtils.SharePhoto(" + imgUrl + ", " + title + ")");
        final FacebookAndroidCallBack cb = callback;
        final int result = nextResult;
        final String error = nextError;
        new Thread(() -> cb.callBack(result, error), "share-dialog").start();
    }
}
