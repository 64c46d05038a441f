package com.cellars.engine;

import java.lang.ref.Cleaner;
import java.lang.reflect.InvocationHandler;
import java.lang.reflect.Method;
import java.lang.reflect.Proxy;

// The engine's side of the Java bridge: proxies whose methods run host code,
// and messages from Java to scene objects by name. Defined into the JVM by the
// host itself, so no class path entry is needed for it.
public final class NativeBridge implements InvocationHandler {
    private static final Cleaner CLEANER = Cleaner.create();
    private final long handler;

    private NativeBridge(long handler) {
        this.handler = handler;
    }

    // A proxy implementing `interfaceName`; the host's handler is released once
    // the proxy is unreachable.
    public static Object newProxy(String interfaceName, long handler) throws ClassNotFoundException {
        Class<?> type = Class.forName(interfaceName, true, ClassLoader.getSystemClassLoader());
        NativeBridge bridge = new NativeBridge(handler);
        Object proxy = Proxy.newProxyInstance(type.getClassLoader(), new Class<?>[] {type}, bridge);
        CLEANER.register(proxy, () -> release0(handler));
        return proxy;
    }

    @Override
    public Object invoke(Object proxy, Method method, Object[] args) throws Throwable {
        if (method.getDeclaringClass() == Object.class) {
            switch (method.getName()) {
                case "equals": return proxy == args[0];
                case "hashCode": return System.identityHashCode(proxy);
                default: return "NativeBridge proxy of " + proxy.getClass().getInterfaces()[0].getName();
            }
        }
        return invoke0(handler, method.getName(), args == null ? new Object[0] : args);
    }

    // Queues a message for the scene object `objectName`, delivered on the
    // engine's main thread with the next frame. Any thread.
    public static void sendMessage(String objectName, String method, String argument) {
        sendMessage0(objectName, method, argument == null ? "" : argument);
    }

    private static native Object invoke0(long handler, String method, Object[] args);
    private static native void release0(long handler);
    private static native void sendMessage0(String objectName, String method, String argument);
}
