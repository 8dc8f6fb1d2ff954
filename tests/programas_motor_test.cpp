#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "apoyo/pantallas.h"
#include "apoyo/programa.h"

// The DC motor loop as a user runs it: sim_motor and reg_motor in two "terminals"
// sharing one working directory.
namespace {

const std::string sim_motor = programa("sim_motor");
const std::string reg_motor = programa("reg_motor");
const int id_bus = 3101;

std::string cabecera() {
  return "\n\nMENU GENERAL ---- LISTA DE DISPOSITIVOS ----E1=Ejecutable E2=Ejecutandose PA=Pausa AL=ALARMA\n\n"
         "Opción\tID Muestreo Hz\t\tE1 E2 PA AL\tTiempo seg.\tNombre\n\n";
}

std::string cierre(const char* proceso) {
  return std::string("\n\nDeteniendo hilos... ya estaban detenidos\n\nSalida del menú\n\nSalida del programa ") +
         proceso + "\n";
}

const std::string escrituras = "Nº escrituras efectivas:\t";

// Alarm column of every device row ("  N)\tid\tHz\t\tE1 E2 PA AL\t...") of the last
// general menu printed.
std::string alarmas_del_ultimo_menu(const std::string& salida) {
  std::istringstream menu(salida.substr(salida.rfind("MENU GENERAL")));
  std::string linea, alarmas;
  while (std::getline(menu, linea)) {
    const std::size_t estados = linea.find("\t\t");
    if (linea.compare(0, 2, "  ") != 0 || estados == std::string::npos || linea.size() < estados + 13) continue;
    alarmas += linea.substr(estados + 11, 2);
  }
  return alarmas;
}

}  // namespace

TEST(Programas, PrimeraPantallaYCierreDeSimMotor) {
  Puesto puesto({id_bus});
  const Resultado r = ejecuta(sim_motor, "", puesto);
  EXPECT_EQ(r.estado, 0);
  EXPECT_EQ(r.salida, cabecera() +
                          "  1)\t2102\t10\t\tSI NO NO NO\t0\tPar_resistente\n"
                          "  2)\t2103\t500\t\tSI NO NO NO\t0\tMotor\n"
                          "  3)\t6102\t0\t\tNO NO NO NO\t0\tconector par_mot\n"
                          "  4)\t6101\t0\t\tNO NO NO NO\t0\tconector mot_dis\n"
                          "  5)\t4101\t50\t\tSI NO NO NO\t0\tDiscretizador motor\n"
                          "  6)\t3101\t0\t\tNO NO NO NO\t0\tBus\n"
                          "\n\n  7) Iniciar todos los dispositivos \n  8) Actualizar lista \n\n"
                          "  0) Salir del programa\n\n" +
                          indicador_general + cierre("PLANTA"));
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});  // no link: the queue goes with the process
}

TEST(Programas, PrimeraPantallaYCierreDeRegMotor) {
  Puesto puesto({id_bus});
  const Resultado r = ejecuta(reg_motor, "", puesto);
  EXPECT_EQ(r.estado, 0);
  EXPECT_EQ(r.salida, cabecera() +
                          "  1)\t6101\t0\t\tNO NO NO NO\t0\tconector control-motor\n"
                          "  2)\t6102\t0\t\tNO NO NO NO\t0\tconector consigna-control\n"
                          "  3)\t4101\t50\t\tSI NO NO NO\t0\tDiscretizador controlador\n"
                          "  4)\t1101\t50\t\tSI NO NO NO\t0\tControlador motorcc\n"
                          "  5)\t5101\t20\t\tSI NO NO NO\t0\tWatchdog-motorcc\n"
                          "  6)\t2101\t1\t\tSI NO NO NO\t0\tConsigna de entrada\n"
                          "  7)\t3101\t0\t\tNO NO NO NO\t0\tBus\n"
                          "\n\n  8) Iniciar todos los dispositivos \n  9) Actualizar lista \n\n"
                          "  0) Salir del programa\n\n" +
                          indicador_general + cierre("CONTROL"));
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});
}

TEST(Programas, ElLazoDelMotorEnlazaFuncionaYSeCierraEnOrden) {
  Puesto puesto({id_bus});
  Programa planta(sim_motor, puesto);
  Programa control(reg_motor, puesto);
  ASSERT_TRUE(planta.espera(indicador_general));
  ASSERT_TRUE(control.espera(indicador_general));
  EXPECT_NE(inicia_todos(planta).find("Iniciando > ID4101  \n"), std::string::npos);
  EXPECT_NE(inicia_todos(control).find("Iniciando > ID2101  \n"), std::string::npos);

  // Both discretizers hand records to their devices: voltages to the motor, and
  // two seconds' worth of motor records (50 Hz) to the controller.
  EXPECT_TRUE(espera_numero(planta, 4, escrituras, 1, 1));
  EXPECT_TRUE(espera_numero(control, 1, escrituras, 1, 100));
  EXPECT_TRUE(espera_numero(planta, 4, escrituras, 1, 100));
  EXPECT_EQ(alarmas_del_ultimo_menu(planta.salida()), "NONONONONONO");
  EXPECT_EQ(alarmas_del_ultimo_menu(control.salida()), "NONONONONONONO");

  // The plant leaves first: it closes the link and leaves the queue to the controller...
  EXPECT_NE(planta.responde("0\n", "Salida del programa PLANTA\n")
                .find("\n\nDeteniendo hilos... OK\n\nSalida del menú\n\nSalida del programa PLANTA\n"),
            std::string::npos);
  EXPECT_EQ(planta.termina(), 0);
  EXPECT_TRUE(puesto.cola_existe(id_bus));
  // ...whose discretizer takes the closing message and drops back to the handshake,
  EXPECT_TRUE(espera_texto(control, 7, "Cabec.Recibida:\t\t\tNO"));
  // so leaving with no link up, the controller removes the queue.
  EXPECT_NE(control.responde("0\n", "Salida del programa CONTROL\n")
                .find("\n\nDeteniendo hilos... OK\n\nSalida del menú\n\nSalida del programa CONTROL\n"),
            std::string::npos);
  EXPECT_EQ(control.termina(), 0);
  EXPECT_EQ(puesto.retira_colas(), std::vector<int>{});
  EXPECT_EQ(planta.errores() + control.errores(), "");
}
