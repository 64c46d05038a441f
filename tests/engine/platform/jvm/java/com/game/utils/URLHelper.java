package com.game.utils;

import com.cellars.device.Device;
import com.cellars.engine.PlayerActivity;

public final class URLHelper {
    private URLHelper() {}

    public static void init(PlayerActivity activity) {
        Device.record("URLHelper.init");
    }

    public static void openURL(String url) {
        Device.record("URLHelper.openURL(" + url + ")");
    }
}
