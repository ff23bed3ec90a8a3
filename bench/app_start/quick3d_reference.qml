import QtQuick
import QtQuick3D

// The start-up benchmark's 3D reference: the app's frame (its camera, clear colour and three
// lights) with 280 plain models in a few materials, as many as the app's stand has.
Item {
    View3D {
        anchors.fill: parent
        camera: camera
        environment: SceneEnvironment {
            backgroundMode: SceneEnvironment.Color
            clearColor: "#121212"
        }
        PerspectiveCamera {
            id: camera
            position: Qt.vector3d(0, 600, 2400)
            eulerRotation.x: -12
            clipNear: 1
            clipFar: 10000
        }
        DirectionalLight { eulerRotation: Qt.vector3d(-50, -35, 0); brightness: 1.0 }
        DirectionalLight { eulerRotation: Qt.vector3d(-25, 145, 0); brightness: 0.6 }
        DirectionalLight { eulerRotation: Qt.vector3d(60, 0, 0); brightness: 0.3 }
        Repeater3D {
            model: 280
            Model {
                source: index % 3 === 0 ? "#Cylinder" : (index % 3 === 1 ? "#Cube" : "#Sphere")
                position: Qt.vector3d((index % 20) * 110 - 1050, Math.floor(index / 20) * 80 - 500, -(index % 7) * 60)
                scale: Qt.vector3d(0.5, 0.5, 0.5)
                materials: PrincipledMaterial {
                    baseColor: ["#5ADBFF", "#FF5CFC", "#99FF5A", "#424242", "#B0B0B0"][index % 5]
                    roughness: 0.4 + (index % 4) * 0.15
                    metalness: index % 2
                    opacity: index % 9 === 0 ? 0.5 : 1.0
                }
            }
        }
    }
}
