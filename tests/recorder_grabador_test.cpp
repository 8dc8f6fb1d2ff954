// The recorder and its data file. A recorder that does not run never sleeps, so most
// tests drive its set-up, its periods and its file from the test thread; the tests
// that start it wait on conditions only. Every test runs in a fresh directory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apoyo/extremo.h"
#include "apoyo/hilos.h"
#include "apoyo/proceso.h"
#include "core/conector.h"
#include "recorder/grabador.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

const tipo_proceso control_k = tipo_proceso(0);
const tipo_proceso planta_k = tipo_proceso(1);

std::string lee(const std::string& nombre) {
  std::ifstream f(nombre, std::ios::binary);
  std::ostringstream texto;
  texto << f.rdbuf();
  return texto.str();
}

std::vector<std::string> lineas(const std::string& texto) {
  std::vector<std::string> resultado;
  std::istringstream entrada(texto);
  for (std::string linea; std::getline(entrada, linea);) resultado.push_back(linea);
  return resultado;
}

std::vector<std::string> campos(const std::string& linea) {
  std::vector<std::string> resultado;
  std::size_t desde = 0;
  for (std::size_t tab; (tab = linea.find("\t\t", desde)) != std::string::npos; desde = tab + 2)
    resultado.push_back(linea.substr(desde, tab - desde));
  resultado.push_back(linea.substr(desde));
  return resultado;
}

std::vector<std::string> contenido_directorio() {
  std::vector<std::string> nombres;
  for (const auto& e : std::filesystem::directory_iterator(".")) nombres.push_back(e.path().filename());
  return nombres;
}

std::string pantalla(Grabador& g) {
  CaptureStdout();
  g.propiedades();
  return GetCapturedStdout();
}

// Each test in a fresh working directory, left again at the end.
class RecorderGrabador : public testing::Test {
 protected:
  void SetUp() override {
    anterior = std::filesystem::current_path();
    directorio = std::make_unique<DirectorioTemporal>();
    ASSERT_EQ(chdir(directorio->ruta().c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(anterior.c_str()), 0);
    directorio.reset();
  }
  std::string ruta() const { return directorio->ruta(); }

 private:
  std::string anterior;
  std::unique_ptr<DirectorioTemporal> directorio;
};

// A recorder with one recording connector between a writer of lentrada bytes and
// its reader; each period the writer hands a new record over and the reader takes it.
struct Banco {
  Banco(unsigned lentrada, tipo_proceso proceso = planta_k, int id = 8501, bool numerar = false,
        unsigned limite_kb = 0, unsigned muestreo = 10)
      : grabador(muestreo, id, proceso, numerar, limite_kb),
        rec(31, &grabador),
        escritor(1, lentrada, 0),
        lector(-1, 0, lentrada) {
    EXPECT_EQ(escritor.conectar(&rec, 1), 0);
    EXPECT_EQ(lector.conectar(&rec, 1), 0);
  }
  template <class T>
  void coloca(unsigned pos, const T& valor) {
    std::memcpy(escritor.sale.data() + pos, &valor, sizeof valor);
  }
  void entrega() {
    escritor.actualiza();
    lector.actualiza();
  }
  // One recorder period on the record just handed over.
  void periodo() {
    entrega();
    grabador.actualiza();
  }
  // A whole run without a thread: set-up, n periods of f(k), the file.
  template <class F>
  void ejecuta(unsigned n, F&& f) {
    grabador.actualizar_datos();
    for (unsigned k = 0; k < n; ++k) {
      f(k);
      periodo();
    }
    grabador.archivo();
  }
  // A run on the recorder's own thread, stopped once it took at least `filas` rows;
  // answers how many it took (one per tick).
  unsigned arranca_y_para(unsigned filas) {
    const unsigned antes = grabador.obtiene_tiempo();
    EXPECT_EQ(grabador.inicia(), 0);
    EXPECT_TRUE(espera([&] { return grabador.obtiene_tiempo() >= antes + filas; }));
    detiene(grabador);
    return grabador.obtiene_tiempo() - antes;
  }

  Grabador grabador;
  Conector_rec rec;
  Extremo escritor, lector;
};

// ---------------------------------------------------------------- file name

struct CasoNombre {
  int proceso;
  int id;
  const char* nombre;
};

TEST_F(RecorderGrabador, NombreSegunElProcesoYElId) {
  const CasoNombre casos[] = {
      {0, 8901, "CONTROL_ID8901.dat"},
      {1, 8501, "PLANTA_ID8501.dat"},
      {7, -5, "DESCONOCIDO_ID-5.dat"},
      {-1, 0, "DESCONOCIDO_ID0.dat"},
  };
  for (const CasoNombre& c : casos) {
    Banco b(4, tipo_proceso(c.proceso), c.id);
    ASSERT_EQ(b.rec.crea_sonda(false, 0, dato_float, "x"), 0);
    b.ejecuta(1, [](unsigned) {});
    EXPECT_EQ(contenido_directorio(), std::vector<std::string>{c.nombre});
    EXPECT_EQ(lineas(lee(c.nombre)).at(0), std::string("# ") + c.nombre);
    std::filesystem::remove(c.nombre);
  }
}

// --------------------------------------------------------- header and rows

// Connectors head the columns in the order they registered, whatever the order of
// the crea_sonda calls; an empty label gives the probe's index; a probe of no known
// type has neither heading nor field.
TEST_F(RecorderGrabador, CabeceraYFormatosDeCadaTipo) {
  Banco b(20, control_k, 8901);
  Conector_rec segundo(32, &b.grabador);
  Extremo fuente2 = fuente(), lector2 = sumidero();
  ASSERT_EQ(fuente2.conectar(&segundo, 1), 0);
  ASSERT_EQ(lector2.conectar(&segundo, 1), 0);
  ASSERT_EQ(segundo.crea_sonda(false, 0, dato_float, ""), 0);
  ASSERT_EQ(b.rec.crea_sonda(false, 0, dato_float, "v"), 0);
  ASSERT_EQ(b.rec.crea_sonda(false, 4, dato_double, ""), 0);  // unaligned
  ASSERT_EQ(b.rec.crea_sonda(false, 12, dato_int, "n"), 0);
  ASSERT_EQ(b.rec.crea_sonda(false, 16, dato_char, "c"), 0);
  ASSERT_EQ(b.rec.crea_sonda(false, 17, tipo_datos_rec(9), "raro"), 0);
  ASSERT_EQ(b.rec.crea_sonda(false, 17, dato_bool, "b1"), 0);
  ASSERT_EQ(b.rec.crea_sonda(false, 18, dato_bool, "b2"), 0);

  struct Fila {
    float v;
    double d;
    std::int32_t n;
    unsigned char c, b1, b2;
    float otro;
    const char* texto;
  };
  const Fila filas[] = {
      {0.1f, 49.99984, -42, 'A', 1, 2, -3.5f, "0\t\t0.1\t\t49.9998\t\t-42\t\tA\t\t1\t\t1\t\t-3.5"},
      {1e-7f, 1.23456789e8, 2147483647, 'z', 0, 255, 0.0f,
       "0.1\t\t1e-07\t\t1.23457e+08\t\t2147483647\t\tz\t\t0\t\t1\t\t0"},
      {1e6f, 123456.0, -2147483647 - 1, 200, 0, 0, 100.0f,
       "0.2\t\t1e+06\t\t123456\t\t-2147483648\t\t\xC8\t\t0\t\t0\t\t100"},
  };
  // A process locale with a decimal comma and grouping must not reach the file.
  struct Coma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  const std::locale global = std::locale::global(std::locale(std::locale::classic(), new Coma));
  b.ejecuta(3, [&](unsigned k) {
    const Fila& f = filas[k];
    b.coloca(0, f.v);
    b.coloca(4, f.d);
    b.coloca(12, f.n);
    b.coloca(16, f.c);
    b.coloca(17, f.b1);
    b.coloca(18, f.b2);
    fuente2.ofrece(f.otro);
    fuente2.actualiza();
    lector2.actualiza();
  });
  std::locale::global(global);

  std::string esperado = "# CONTROL_ID8901.dat\n#Tiempo\t\tv\t\t1\t\tn\t\tc\t\tb1\t\tb2\t\t7\n";
  for (const Fila& f : filas) esperado += std::string(f.texto) + "\n";
  EXPECT_EQ(lee("CONTROL_ID8901.dat"), esperado);
}

TEST_F(RecorderGrabador, ColumnaDeTiempoSumadaEnPrecisionSimple) {
  Banco b(4);
  ASSERT_EQ(b.rec.crea_sonda(false, 0, dato_float, "x"), 0);
  b.ejecuta(10001, [](unsigned) {});
  const std::vector<std::string> l = lineas(lee("PLANTA_ID8501.dat"));
  ASSERT_EQ(l.size(), 2u + 10001u);
  const struct {
    unsigned fila;
    const char* tiempo;
  } casos[] = {{0, "0"}, {1, "0.1"}, {3, "0.3"}, {78, "7.79999"}, {500, "49.9998"}, {1000, "99.999"},
               {10000, "999.903"}};
  for (const auto& c : casos) EXPECT_EQ(campos(l[2 + c.fila]).at(0), c.tiempo) << "row " << c.fila;
}

// ------------------------------------------------------------- size limit

struct CasoLimite {
  unsigned limite_kb;
  unsigned periodos;
  unsigned filas;    // rows in the file
  unsigned primero;  // value of its first row
};

// One double a row: 128 rows make exactly 1 Kbyte, which is still within a limit of 1.
TEST_F(RecorderGrabador, ElLimiteDejaSoloLasFilasMasNuevas) {
  const CasoLimite casos[] = {
      {1, 128, 128, 0}, {1, 129, 129, 0}, {1, 130, 129, 1}, {1, 200, 129, 71},
      {0, 300, 300, 0},  // no limit
      {4194304, 3, 3, 0},  // 4 Gbytes: its 1024 times does not wrap in 32 bits
  };
  for (const CasoLimite& c : casos) {
    Banco b(8, planta_k, 8501, false, c.limite_kb);
    ASSERT_EQ(b.rec.crea_sonda(false, 0, dato_double, "x"), 0);
    b.ejecuta(c.periodos, [&](unsigned k) { b.coloca(0, static_cast<double>(k)); });
    const std::vector<std::string> l = lineas(lee("PLANTA_ID8501.dat"));
    const std::string caso = "limit " + std::to_string(c.limite_kb) + " periods " + std::to_string(c.periodos);
    ASSERT_EQ(l.size(), 2u + c.filas) << caso;
    for (unsigned fila = 0; fila < c.filas; ++fila) {
      ASSERT_EQ(campos(l[2 + fila]).at(1), std::to_string(c.primero + fila)) << caso << " row " << fila;
    }
    EXPECT_EQ(campos(l[2]).at(0), "0") << caso << ": the oldest kept row reads time 0";
  }
}

// ------------------------------------------------------------------- screen

TEST_F(RecorderGrabador, PantallaAntesYDespuesDeUnaEjecucion) {
  Banco b(4, planta_k, 8501, false, 500);
  ASSERT_EQ(b.rec.crea_sonda(false, 0, dato_float, "v"), 0);
  ASSERT_EQ(b.rec.crea_sonda(false, 2, dato_bool, ""), 0);
  auto esperada = [](const std::string& cuentas, const std::string& filas_y_total, const std::string& sondas) {
    return "\n\n-------- PROPIEDADES DEL GRABADOR -----------------------------------\n\n"
           "\nTAMAÑOS DATOS float:4 double:8 int:4 char:1 bool:1"
           "\nifloat: " + cuentas + " Nº conectores:1"
           "\n\nNº Inicio: 0 Filas creadas: " + filas_y_total + " Kbytes Límite: 500 Kbytes\n\n" + sondas +
           "\n\n---------------------------------------------------------------------\n\n\n";
  };
  EXPECT_EQ(pantalla(b.grabador), esperada("0 idouble: 0 iint: 0 ichar: 0 ibool: 0", "0 Total datos: 0", ""));

  b.grabador.actualizar_datos();
  for (int k = 0; k < 3; ++k) b.periodo();
  const std::string cuentas = "1 idouble: 0 iint: 0 ichar: 0 ibool: 1";
  const std::string sondas =
      "Sonda: 1 ---> id:31\tpos:0\tTipo:0\tio:0\tEtiqueta:v\n"
      "Sonda: 2 ---> id:31\tpos:2\tTipo:4\tio:0\tEtiqueta:\n";
  EXPECT_EQ(pantalla(b.grabador), esperada(cuentas, "3 Total datos: 0.0146484", sondas));
  b.grabador.archivo();
  EXPECT_EQ(pantalla(b.grabador), esperada(cuentas, "0 Total datos: 0.0146484", sondas))
      << "the total stays until the next start";
}

// ------------------------------------------------------------------- runs

// Each run on the recorder's own thread; the file is whole as soon as the join returns.
// One float a row and a limit of 1 Kbyte: the first run passes the limit, and the
// second starts within it again.
TEST_F(RecorderGrabador, EjecucionesNumeradasYSinNumerar) {
  const unsigned filas_limite = 1024 / 4 + 1;
  for (bool numerar : {true, false}) {
    Banco b(4, planta_k, 8501, numerar, 1, 1000);
    ASSERT_EQ(b.rec.crea_sonda(false, 0, dato_float, "x"), 0);
    auto nombre = [&](int ejecucion) {
      return numerar ? "PLANTA_ID8501_" + std::to_string(ejecucion) + ".dat" : std::string("PLANTA_ID8501.dat");
    };
    for (int ejecucion = 1; ejecucion <= 2; ++ejecucion) {
      b.coloca(0, static_cast<float>(ejecucion));
      b.entrega();  // the record stays in the mailbox for the whole run
      const unsigned tomadas = b.arranca_y_para(ejecucion == 1 ? filas_limite + 40 : 3);
      const unsigned filas = std::min(tomadas, filas_limite);
      if (ejecucion == 1) {
        ASSERT_EQ(filas, filas_limite);
      }
      const std::vector<std::string> l = lineas(lee(nombre(ejecucion)));
      ASSERT_EQ(l.size(), 2u + filas) << nombre(ejecucion);
      EXPECT_EQ(l[0], "# " + nombre(ejecucion));
      for (unsigned fila = 0; fila < filas; ++fila) EXPECT_EQ(campos(l[2 + fila]).at(1), std::to_string(ejecucion));
    }
    std::vector<std::string> hay = contenido_directorio();
    std::sort(hay.begin(), hay.end());
    const std::vector<std::string> esperados =
        numerar ? std::vector<std::string>{nombre(1), nombre(2)} : std::vector<std::string>{nombre(2)};
    EXPECT_EQ(hay, esperados) << (numerar ? "numbered" : "unnumbered");
    for (const std::string& n : hay) std::filesystem::remove(n);
  }
}

TEST_F(RecorderGrabador, SinSondasCuentaFilasPeroNoEscribe) {
  Banco b(4, planta_k, 8501, false, 0, 1000);
  const unsigned filas = b.arranca_y_para(2);
  EXPECT_NE(pantalla(b.grabador).find("Filas creadas: " + std::to_string(filas) + " "), std::string::npos);
  EXPECT_TRUE(contenido_directorio().empty());
}

TEST_F(RecorderGrabador, UnaEjecucionSinMuestrasDejaElArchivoAnterior) {
  Banco b(4);
  ASSERT_EQ(b.rec.crea_sonda(false, 0, dato_float, "x"), 0);
  b.ejecuta(2, [&](unsigned k) { b.coloca(0, static_cast<float>(k)); });
  const std::string antes = lee("PLANTA_ID8501.dat");
  struct stat original;
  ASSERT_EQ(stat("PLANTA_ID8501.dat", &original), 0);

  b.ejecuta(0, [](unsigned) {});
  struct stat despues;
  ASSERT_EQ(stat("PLANTA_ID8501.dat", &despues), 0);
  EXPECT_EQ(despues.st_ino, original.st_ino) << "not even replaced";
  EXPECT_EQ(lee("PLANTA_ID8501.dat"), antes);
}

// ------------------------------------------------------- where the file goes

// Created as any new file of the process is: 0666 less the umask.
TEST_F(RecorderGrabador, ElArchivoTomaLosPermisosDeLaMascara) {
  const struct {
    mode_t mascara, modo;
  } casos[] = {{0, 0666}, {027, 0640}};
  for (const auto& c : casos) {
    const mode_t anterior = umask(c.mascara);
    Banco b(4);
    ASSERT_EQ(b.rec.crea_sonda(false, 0, dato_float, "x"), 0);
    b.ejecuta(1, [](unsigned) {});
    umask(anterior);
    struct stat st;
    ASSERT_EQ(stat("PLANTA_ID8501.dat", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.modo) << "umask " << std::oct << c.mascara;
    std::filesystem::remove("PLANTA_ID8501.dat");
  }
}

// A link planted at the file's name is replaced by the file; whatever it pointed
// at is neither written nor created.
TEST_F(RecorderGrabador, UnEnlacePlantadoNoSeSigue) {
  for (bool destino_existe : {true, false}) {
    const std::string destino = ruta() + "/victima";
    if (destino_existe) std::ofstream(destino) << "intacto\n";
    ASSERT_EQ(symlink(destino.c_str(), "PLANTA_ID8501.dat"), 0);
    Banco b(4);
    ASSERT_EQ(b.rec.crea_sonda(false, 0, dato_float, "x"), 0);
    b.ejecuta(1, [](unsigned) {});

    struct stat st;
    ASSERT_EQ(lstat("PLANTA_ID8501.dat", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is gone, the file is in its place";
    EXPECT_EQ(lee("PLANTA_ID8501.dat"), "# PLANTA_ID8501.dat\n#Tiempo\t\tx\n0\t\t0\n");
    if (destino_existe)
      EXPECT_EQ(lee(destino), "intacto\n");
    else
      EXPECT_FALSE(std::filesystem::exists(destino));
    std::filesystem::remove("PLANTA_ID8501.dat");
    std::filesystem::remove(destino);
  }
}

// A file that cannot be written: one line on standard error, nothing else on
// standard output, no temporary file left behind, the rows discarded, the file of an
// earlier run (where one can be in place) left whole, and the next run written as usual.
TEST_F(RecorderGrabador, UnArchivoQueNoSePuedeEscribir) {
  struct Caso {
    const char* que;
    bool hay_anterior;
    std::function<void()> estropea, arregla;
  };
  const std::string aqui = ruta();
  const std::string borrado = aqui + "/borrado";
  // Past the limit a write fails with EFBIG instead of raising the signal; the
  // limit leaves room for the captured standard error.
  rlimit tamano{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &tamano), 0);
  void (*senal)(int) = SIG_DFL;
  const Caso casos[] = {
      {"working directory removed", false,
       [&] {
         ASSERT_EQ(mkdir(borrado.c_str(), 0777), 0);
         ASSERT_EQ(chdir(borrado.c_str()), 0);
         ASSERT_EQ(rmdir(borrado.c_str()), 0);
       },
       [&] { ASSERT_EQ(chdir(aqui.c_str()), 0); }},
      {"name taken by a directory", false, [] { ASSERT_EQ(mkdir("PLANTA_ID8501.dat", 0777), 0); },
       [] { ASSERT_EQ(rmdir("PLANTA_ID8501.dat"), 0); }},
      {"file size limit reached while writing", true,
       [&] {
         senal = signal(SIGXFSZ, SIG_IGN);
         rlimit pequeno = tamano;
         pequeno.rlim_cur = 4096;
         ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &pequeno), 0);
       },
       [&] {
         ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tamano), 0);
         signal(SIGXFSZ, senal);
       }},
  };
  for (const Caso& c : casos) {
    Banco b(4);
    ASSERT_EQ(b.rec.crea_sonda(false, 0, dato_float, "x"), 0);
    std::string anterior;
    if (c.hay_anterior) {
      b.ejecuta(3, [&](unsigned k) { b.coloca(0, static_cast<float>(k + 7)); });
      anterior = lee("PLANTA_ID8501.dat");
      ASSERT_EQ(anterior, "# PLANTA_ID8501.dat\n#Tiempo\t\tx\n0\t\t7\n0.1\t\t8\n0.2\t\t9\n");
    }
    c.estropea();
    CaptureStdout();
    CaptureStderr();
    // Some ten Kbytes of text: past the size limit above.
    b.ejecuta(1000, [&](unsigned k) { b.coloca(0, static_cast<float>(k)); });
    const std::string errores = GetCapturedStderr(), salida = GetCapturedStdout();
    c.arregla();
    EXPECT_EQ(errores, "ERROR: No se pudo escribir el archivo de datos PLANTA_ID8501.dat\n") << c.que;
    EXPECT_EQ(salida, "") << c.que;
    const std::vector<std::string> quedan =
        c.hay_anterior ? std::vector<std::string>{"PLANTA_ID8501.dat"} : std::vector<std::string>{};
    EXPECT_EQ(contenido_directorio(), quedan) << c.que << ": no temporary file left";
    if (c.hay_anterior) {
      EXPECT_EQ(lee("PLANTA_ID8501.dat"), anterior) << c.que << ": the earlier file stays whole";
    }
    EXPECT_NE(pantalla(b.grabador).find("Filas creadas: 0 "), std::string::npos) << c.que;

    b.ejecuta(1, [&](unsigned) { b.coloca(0, 9.0f); });
    EXPECT_EQ(lee("PLANTA_ID8501.dat"), "# PLANTA_ID8501.dat\n#Tiempo\t\tx\n0\t\t9\n") << c.que;
    std::filesystem::remove("PLANTA_ID8501.dat");
  }
}

}  // namespace
