import QtQuick
import QtQuick3D

// The 3D view's fixed frame: the C++ mirror fills sceneRoot and poses the camera.
Item {
    id: top
    property alias sceneRoot: sceneRoot
    property alias camera: camera
    property alias environment: environment
    property alias view: view
    // Off while the scene brings lights of its own.
    property bool defaultLights: true

    View3D {
        id: view
        anchors.fill: parent
        camera: camera
        environment: SceneEnvironment {
            id: environment
            backgroundMode: SceneEnvironment.Color
            clearColor: "#121212"
        }
        PerspectiveCamera {
            id: camera
            clipNear: 0.01
            clipFar: 100
        }
        DirectionalLight {
            eulerRotation: Qt.vector3d(-50, -35, 0)
            brightness: top.defaultLights ? 1.0 : 0
        }
        DirectionalLight {
            eulerRotation: Qt.vector3d(-25, 145, 0)
            brightness: top.defaultLights ? 0.6 : 0
        }
        DirectionalLight {
            eulerRotation: Qt.vector3d(60, 0, 0)
            brightness: top.defaultLights ? 0.3 : 0
        }
        Node {
            id: sceneRoot
        }
    }
}
